#pragma once
// A luab::Class builder that leaves out the members the state's member filter names
// (State::SetMemberFilter; the script host fills it from its export list). Registration files
// use it so one list decides what scripts see. For .cpp files only (it brings in the Lua headers).
#include <string>
#include <utility>

#include "luabind/Bind.h"
#include "luabind/Registrars.h"

namespace luab {

template <class T>
class ExportClass {
 public:
  ExportClass(State& s, std::string name, const std::string& doc)
      : state_(&s), cls_(s, name, doc), name_(std::move(name)) {}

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
    if (!state_->LeavesOut(name_, member)) cls_.Method(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& Static(const std::string& member, F&&... f) {
    if (!state_->LeavesOut(name_, member)) cls_.Static(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& Property(const std::string& member, F&&... f) {
    if (!state_->LeavesOut(name_, member)) cls_.Property(member, std::forward<F>(f)...);
    return *this;
  }
  template <class... F>
  ExportClass& StaticProperty(const std::string& member, F&&... f) {
    if (!state_->LeavesOut(name_, member)) cls_.StaticProperty(member, std::forward<F>(f)...);
    return *this;
  }

 private:
  State* state_;
  Class<T> cls_;
  std::string name_;
};

}  // namespace luab
