#pragma once
// A luab::Class builder that leaves out the members LuaGenConfig::BlackList names. For the
// registration files of the script host only (it brings in the Lua headers).
#include <string>
#include <utility>

#include "luabind/Bind.h"
#include "script/LuaGenConfig.h"
#include "script/ScriptExports.h"

namespace brix {

template <class T>
class ExportClass {
 public:
  ExportClass(luab::State& s, std::string name, const std::string& doc)
      : cls_(s, name, doc), name_(std::move(name)) {}

  template <class B>
  ExportClass& Base() {
    cls_.template Base<B>();
    return *this;
  }
  template <class... A>
  ExportClass& Constructor(const std::string& doc) {
    cls_.template Constructor<A...>(doc);
    return *this;
  }
  template <class... F>
  ExportClass& Method(const std::string& member, F&&... f) {
    if (!LuaGenConfig::IsBlackListed(name_, member)) cls_.Method(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& Static(const std::string& member, F&&... f) {
    if (!LuaGenConfig::IsBlackListed(name_, member)) cls_.Static(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& Property(const std::string& member, F&&... f) {
    if (!LuaGenConfig::IsBlackListed(name_, member)) cls_.Property(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& StaticProperty(const std::string& member, F&&... f) {
    if (!LuaGenConfig::IsBlackListed(name_, member)) cls_.StaticProperty(member, std::forward<F>(f)...);
    return *this;
  }

 private:
  luab::Class<T> cls_;
  std::string name_;
};

// The registration files add their functions to the table ScriptRegistrars() answers.
void AddEngineRegistrars(std::map<std::string, ScriptRegistrar>& out);
void AddShellRegistrars(std::map<std::string, ScriptRegistrar>& out);

}  // namespace brix
