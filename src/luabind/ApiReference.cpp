// The script API reference, written from what the state registered: as plain text (one member a
// line), as Markdown (a table per class), or as a definition file of annotations that Lua
// language servers read (---@class, ---@field, ---@param, ---@return), so editors complete and
// check scripts against the host.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "luabind/Core.h"
#include "luabind/LuaState.h"

namespace luab {
namespace {

using detail::ApiEntry;
using detail::Signature;
using detail::StateData;

// "Engine.UI.Button" gives "Engine.UI", and a path without a dot gives an empty string. Build
// takes that empty string as the path of the section for globals, and the declare step in
// LuaDefinitions ends its walk on it.
std::string Before(const std::string& path) {
  auto p = path.rfind('.');
  return p == std::string::npos ? std::string() : path.substr(0, p);
}
// The counterpart of Before: the part behind the last dot, or the whole path when there is none,
// so a plain global keeps its name.
std::string After(const std::string& path) {
  auto p = path.rfind('.');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The casts matter: a plain char may be negative for bytes above 0x7F, and passing such a value to
// isdigit or isalnum is undefined.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Splits "a, {b}, c" at the commas outside braces.
std::vector<std::string> SplitTypes(const std::string& s) {
  std::vector<std::string> out;
  // Parentheses count as well as braces, so "fun(integer, string): boolean, string" splits into
  // two pieces, not three.
  int depth = 0;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '{' || c == '(') ++depth;
    if (c == '}' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
      continue;
    }
    cur += c;
  }
  // Empty input gives an empty list, which is how "()" comes to have no parameters. Text ending in
  // a comma adds no empty last piece either; SpelledNames depends on that when it drops a
  // bracketed name.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// One callable form: parameter types, result types (several for multiple results), and the
// parameter names when the doc string spells the call out ("Init(encrypt, key, dataFile)").
struct Form {
  std::vector<std::string> params;
  std::vector<std::string> names;
  // Empty when the call returns nothing; the writers then leave out the colon and the result part.
  std::vector<std::string> results;
  std::string doc;
};

// The names in "a, b[, c]" with the optional ones (`all`) or without them.
std::vector<std::string> SpelledNames(const std::string& inner, bool all) {
  std::string cleaned;
  // Nesting depth of the square brackets. A comma inside them goes away with its name: "count[,
  // toPosZero]" gives "count, toPosZero" with `all` and "count" without. With the comma outside,
  // "text, [mask]" is cut to "text, ", which still splits into the single name "text".
  int optional = 0;
  for (char c : inner) {
    if (c == '[') ++optional;
    if (c == ']') --optional;
    if (c != '[' && c != ']' && (all || optional == 0)) cleaned += c;
  }
  std::vector<std::string> names = SplitTypes(cleaned);
  for (auto& n : names) {
    while (!n.empty() && n.back() == ' ') n.pop_back();
    while (!n.empty() && n.front() == ' ') n.erase(n.begin());
  }
  return names;
}

// The parameter names a doc string gives by spelling the call: "Init(encrypt, key, dataFile)",
// "InitData(count[, toPosZero])" (for one or two parameters); a constructor also by "(x, y)".
std::vector<std::string> NamesFromDoc(const std::string& doc, const std::string& name, size_t count) {
  // The result is either empty or exactly `count` identifiers. ArgName and Params index the names
  // by parameter position and rely on this.
  const std::string open = name + "(";
  // Each candidate as the position of its "(": after the name, or (constructors) after a space.
  std::vector<size_t> parens;
  for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(doc[at - 1])) || doc[at - 1] == '_'))
      continue;  // the end of a longer name
    // Index of the "(" itself, since the match starts at the name.
    parens.push_back(at + name.size());
  }
  // Prose in parentheses is picked up here too, but it is dropped below unless it splits into
  // exactly `count` identifiers.
  if (name == "new")
    for (size_t at = doc.find(" ("); at != std::string::npos; at = doc.find(" (", at + 1))
      parens.push_back(at + 1);
  for (size_t paren : parens) {
    const size_t close = doc.find(')', paren);
    if (close == std::string::npos) continue;
    const std::string inner = doc.substr(paren + 1, close - paren - 1);
    // The full spelling is tried first, then the one without optional names, so overloads can
    // share one doc string: for "InitData(count[, toPosZero])" the two-parameter form gets both
    // names and the one-parameter form gets "count".
    for (bool all : {true, false}) {
      std::vector<std::string> names = SpelledNames(inner, all);
      // An empty pair of parentheses settles a call without parameters, so later candidates need
      // no look.
      if (count == 0 && (names.empty() || (names.size() == 1 && names[0].empty()))) return {};
      bool ok = names.size() == count;
      for (const auto& n : names) ok = ok && IsIdentifier(n);
      if (ok) return names;
    }
  }
  return {};
}

// Type names are produced by calling the signature's name functions with the state data. A
// signature without a result function leaves `results` empty, and one result string may hold
// several types, which SplitTypes separates.
Form MakeForm(const StateData& d, const Signature& s, const std::string& name) {
  Form f;
  for (detail::NameFn n : s.params) f.params.push_back(n(d));
  if (s.result) f.results = SplitTypes(s.result(d));
  f.doc = s.doc;
  f.names = NamesFromDoc(s.doc, name, f.params.size());
  return f;
}

// "(any, string): boolean" as written by hand for raw functions.
Form ParseForm(const std::string& text, const std::string& doc, const std::string& name) {
  Form f;
  f.doc = doc;
  size_t open = text.find('('), close = text.find(')');
  // Text without parentheses still yields a form that carries the doc, with no parameters, names
  // or results.
  if (open == std::string::npos || close == std::string::npos) return f;
  f.params = SplitTypes(text.substr(open + 1, close - open - 1));
  // The search starts at the closing parenthesis, so "(any, string): boolean" gives the parameters
  // "any" and "string" and the result "boolean". Without a ": " there are no results.
  if (size_t colon = text.find(": ", close); colon != std::string::npos)
    f.results = SplitTypes(text.substr(colon + 2));
  f.names = NamesFromDoc(doc, name, f.params.size());
  return f;
}

// A property uses `type` and leaves `forms` empty; the other kinds use `forms`, one per overload.
struct Member {
  std::string kind;  // method, static, constructor, function, property, static property, operator
  std::string name;
  std::vector<Form> forms;
  std::string type;  // properties
  bool readOnly = false;
  std::string doc;
};

struct Section {
  std::string path;
  std::string kind;  // class, enum, table
  std::string base;
  std::string doc;
  std::vector<Member> members;
  std::vector<std::pair<std::string, std::string>> values;  // enumerations
};

// Sections keep the order in which their paths first turned up, which is also the order of the
// output. The map holds indexes rather than pointers because the vector moves its elements as it
// grows.
struct Model {
  std::vector<Section> sections;
  std::map<std::string, size_t> byPath;
  // Finds the section or appends a new one. `kind` counts only for a new section; an existing one
  // keeps its own. The returned reference is good only until the next call that adds a section.
  Section& At(const std::string& path, const std::string& kind) {
    auto it = byPath.find(path);
    if (it != byPath.end()) return sections[it->second];
    // Must run before push_back: the size at this point is the index the new section will get.
    byPath[path] = sections.size();
    sections.push_back(Section{path, kind, "", "", {}, {}});
    return sections.back();
  }
};

Model Build(const StateData& d) {
  Model m;
  for (const ApiEntry& e : d.api) {
    if (e.kind == "class" || e.kind == "enum") {
      Section& s = m.At(e.name, e.kind);
      // Set again because a member or value registered earlier may already have created the
      // section under another kind.
      s.kind = e.kind;
      s.doc = e.doc;
      // 13 is the length of "derives from ", so what remains is the path of the base class.
      if (e.text.rfind("derives from ", 0) == 0) s.base = e.text.substr(13);
      continue;
    }
    if (e.kind == "value") {
      m.At(e.owner, "enum").values.emplace_back(e.name, e.text);
      continue;
    }
    Member mem;
    mem.kind = e.kind;
    mem.doc = e.doc;
    mem.readOnly = e.readOnly;
    std::string owner = e.owner;
    mem.name = e.name;
    // Entries without an owner carry their full path in the name: "Engine.Log.Info" becomes the
    // member "Info" of "Engine.Log", and a name without a dot lands in the section with the empty
    // path.
    if (owner.empty()) {
      owner = Before(e.name);
      mem.name = After(e.name);
    }
    if (e.kind == "property" || e.kind == "static property") {
      mem.type = e.signatures.empty() || !e.signatures[0].result ? "any" : e.signatures[0].result(d);
    } else if (!e.text.empty()) {
      // A signature written by hand takes precedence over the recorded ones and makes a single
      // form.
      mem.forms.push_back(ParseForm(e.text, e.doc, mem.name));
    } else {
      for (const Signature& s : e.signatures) mem.forms.push_back(MakeForm(d, s, mem.name));
    }
    m.At(owner, "table").members.push_back(std::move(mem));
  }
  return m;
}

// ---- Markdown ----

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // A bare "|" would end the table cell, even between backticks.
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Gives "text: string, count: integer" when the names are known and just "string, integer" when
// they are not.
std::string Params(const Form& f) {
  std::string p;
  for (size_t i = 0; i < f.params.size(); ++i) {
    p += i ? ", " : "";
    p += f.names.empty() ? f.params[i] : f.names[i] + ": " + f.params[i];
  }
  return p;
}

std::string Results(const Form& f) {
  std::string r;
  for (size_t i = 0; i < f.results.size(); ++i) r += (i ? ", " : "") + f.results[i];
  return r;
}

std::string Markdown(const Model& m) {
  std::string out;
  for (const Section& s : m.sections) {
    // The section for globals has no doc or values of its own, so without members there would be
    // only a heading.
    if (s.path.empty() && s.members.empty()) continue;
    const std::string title = s.path.empty() ? "Global functions" : "`" + s.path + "`";
    out += "\n## " + title;
    if (s.kind == "enum") out += " (enumeration)";
    if (s.kind == "table") out += " (functions)";
    out += "\n\n";
    if (!s.doc.empty()) out += s.doc + "\n\n";
    if (!s.base.empty()) out += "Derives from `" + s.base + "`: its members are reached here too.\n\n";
    if (s.kind == "enum") {
      out += "| Name | Value |\n|---|---|\n";
      for (const auto& [n, v] : s.values) out += "| `" + n + "` | " + v + " |\n";
      continue;
    }
    if (s.members.empty()) continue;
    out += "| Member | Kind | Signature | Description |\n|---|---|---|---|\n";
    for (const Member& mem : s.members) {
      const std::string q =
          s.path.empty() ? mem.name : s.path + (mem.kind == "method" ? ":" : ".") + mem.name;
      if (mem.kind == "property" || mem.kind == "static property") {
        // A property is shown as read from an instance, "obj.name", and a static one as read from
        // the class by its path.
        std::string sig = (mem.kind == "property" ? "obj." + mem.name : q) + ": " + mem.type;
        out += "| `" + mem.name + "` | " + mem.kind + (mem.readOnly ? " (read-only)" : "") + " | `" +
               Escape(sig) + "` | " + Escape(mem.doc) + " |\n";
        continue;
      }
      // One row per overload, each with its own doc; a member without forms gets no row.
      for (const Form& f : mem.forms) {
        std::string sig = q + "(" + Params(f) + ")";
        if (!f.results.empty()) sig += ": " + Results(f);
        out += "| `" + mem.name + "` | " + mem.kind + " | `" + Escape(sig) + "` | " + Escape(f.doc) + " |\n";
      }
    }
  }
  return out;
}

// ---- Lua definitions ----

std::string LuaType(std::string t, const std::vector<std::string>& names = {});

// "fun(integer, Engine.SceneObject): boolean" as a language server reads it, its parameters named
// by `names` when the doc spells them ("function(index, cell)"), else by position.
std::string LuaFunType(const std::string& t, const std::vector<std::string>& names) {
  int depth = 0;
  size_t close = std::string::npos;
  // Index 3 is the "(" after "fun", so the depth is 1 after the first step and returns to 0 at the
  // matching parenthesis. Nested callbacks and table types are stepped over. If nothing matches,
  // the plain type "function" is the fallback.
  for (size_t i = 3; i < t.size(); ++i) {
    if (t[i] == '(' || t[i] == '{') ++depth;
    if (t[i] == ')' || t[i] == '}') --depth;
    if (depth == 0) {
      close = i;
      break;
    }
  }
  if (close == std::string::npos) return "function";
  const std::vector<std::string> params = SplitTypes(t.substr(4, close - 4));
  std::string s = "fun(";
  for (size_t i = 0; i < params.size(); ++i)
    s += (i ? ", " : "") + (names.size() == params.size() ? names[i] : "arg" + std::to_string(i + 1)) + ": " +
         LuaType(params[i]);
  s += ")";
  // The result starts three characters after the parenthesis, behind ": ". For "fun(integer,
  // string): boolean" the whole comes out as "fun(arg1: integer, arg2: string): boolean".
  if (close + 3 < t.size() && t.compare(close + 1, 2, ": ") == 0) s += ": " + LuaType(t.substr(close + 3));
  return s;
}

// The names a doc string gives a callback's parameters: "function(index, cell): ..." for a
// property, "callback(text) gets ..." for a parameter named callback.
std::vector<std::string> CallbackNames(const std::string& doc, const std::string& spelled = "function") {
  // `spelled` is the word in front of the parenthesis: "function" for properties, the parameter's
  // own name for parameters. A single piece that is not an identifier rejects the whole list, and
  // LuaFunType then numbers the arguments.
  const size_t at = doc.find(spelled + "(");
  if (at == std::string::npos) return {};
  const size_t close = doc.find(')', at);
  if (close == std::string::npos) return {};
  const size_t open = at + spelled.size() + 1;
  std::vector<std::string> names = SplitTypes(doc.substr(open, close - open));
  for (const auto& n : names)
    if (!IsIdentifier(n)) return {};
  return names;
}

// Turns the host's type notation into annotation types, recursively: "{Engine.SceneObject}"
// becomes "Engine.SceneObject[]" and "bytes" becomes "string". The order of the tests matters:
// function types contain spaces, so they must be handled before the last test, which turns names
// with "::", "<" or a space into "any".
std::string LuaType(std::string t, const std::vector<std::string>& names) {
  if (t.empty()) return "any";
  if (t.back() == '?') {
    std::string inner = LuaType(t.substr(0, t.size() - 1), names);
    // Without the parentheses the "?" would attach to the callback's result instead of the
    // callback: "fun(integer)?" becomes "(fun(arg1: integer))?". An optional "any" stays "any",
    // since that already admits nil.
    if (inner.rfind("fun(", 0) == 0) inner = "(" + inner + ")";
    return inner == "any" ? "any" : inner + "?";
  }
  if (t.rfind("fun(", 0) == 0) return LuaFunType(t, names);
  if (t.front() == '{' && t.back() == '}') return LuaType(t.substr(1, t.size() - 2)) + "[]";
  if (t == "bytes") return "string";
  if (t.find("::") != std::string::npos || t.find('<') != std::string::npos ||
      t.find(' ') != std::string::npos)
    return "any";
  return t;
}

std::string ArgName(const Form& f, size_t i) {
  if (!f.names.empty()) return f.names[i];
  return "arg" + std::to_string(i + 1);
}

// Writes a form as a function type for overload annotations. A non-empty `self` becomes an
// explicit first parameter, because a function type has no colon syntax to imply it.
std::string Fun(const Form& f, const std::string& self) {
  std::string s = "fun(";
  bool first = true;
  if (!self.empty()) {
    s += "self: " + self;
    first = false;
  }
  for (size_t i = 0; i < f.params.size(); ++i) {
    s += (first ? "" : ", ") + ArgName(f, i) + ": " + LuaType(f.params[i]);
    first = false;
  }
  s += ")";
  if (!f.results.empty()) {
    s += ": ";
    for (size_t i = 0; i < f.results.size(); ++i) s += (i ? ", " : "") + LuaType(f.results[i]);
  }
  return s;
}

void DocLines(std::string& out, const std::string& doc) {
  if (!doc.empty()) out += "---" + doc + "\n";
}

// Metamethod names and the operator names the annotations use for them. LuaDefinitions skips an
// operator that is not listed, such as "__eq".
const std::map<std::string, std::string>& Operators() {
  static const std::map<std::string, std::string> ops = {
      {"__add", "add"}, {"__sub", "sub"},       {"__mul", "mul"}, {"__div", "div"},
      {"__unm", "unm"}, {"__concat", "concat"}, {"__len", "len"}};
  return ops;
}

std::string LuaDefinitions(const Model& m) {
  std::string out;
  // Every table on the way to a class or function, declared once before its first use.
  std::set<std::string> declared;
  auto declare = [&](const std::string& path) {
    std::vector<std::string> chain;
    // Builds the chain from the outermost table inwards: "Engine.UI.Button" gives "Engine",
    // "Engine.UI", "Engine.UI.Button". A table must exist before a field of it is assigned.
    for (std::string p = path; !p.empty(); p = Before(p)) chain.insert(chain.begin(), p);
    for (const std::string& p : chain) {
      if (!declared.insert(p).second) continue;
      auto it = m.byPath.find(p);
      if (it != m.byPath.end() && m.sections[it->second].kind != "table") {
        // Taking the path out again makes later calls stop here too, until the section of that
        // class or enumeration has run and entered it.
        declared.erase(p);  // the class or enumeration declares itself
        return;
      }
      out += "\n" + p + " = {}\n";
    }
  };
  for (const Section& s : m.sections) {
    if (s.kind == "enum") {
      declare(Before(s.path));
      // Entered by hand, so that declaring something nested below does not write "= {}" for this
      // path again and replace the table.
      declared.insert(s.path);
      out += "\n";
      DocLines(out, s.doc);
      out += "---@enum " + s.path + "\n" + s.path + " = {\n";
      for (const auto& [n, v] : s.values) out += "  " + n + " = " + v + ",\n";
      out += "}\n";
      continue;
    }
    if (s.kind == "class") {
      declare(Before(s.path));
      declared.insert(s.path);
      out += "\n";
      DocLines(out, s.doc);
      out += "---@class " + s.path + (s.base.empty() ? "" : " : " + s.base) + "\n";
      for (const Member& mem : s.members) {
        if (mem.kind == "property" || mem.kind == "static property") {
          std::string note = mem.kind == "static property" ? "(on the class) " : "";
          if (mem.readOnly) note += "(read-only) ";
          // The doc may name the parameters of a callback property: "function(index, cell)" turns
          // "arg1" and "arg2" into "index" and "cell".
          out += "---@field " + mem.name + " " + LuaType(mem.type, CallbackNames(mem.doc)) + " " + note +
                 mem.doc + "\n";
        } else if (mem.kind == "operator") {
          auto op = Operators().find(mem.name);
          if (op == Operators().end()) continue;
          for (const Form& f : mem.forms) {
            // The annotation describes the class as the left operand, so a form with another type
            // first, such as a number times a vector, is left out. So is a form without a result.
            if (f.params.empty() || f.params[0] != s.path || f.results.empty()) continue;
            out += "---@operator " + op->second;
            // Only a binary operator names its other operand: "add(T): T" against "unm: T".
            if (f.params.size() > 1) out += "(" + LuaType(f.params[1]) + ")";
            out += ": " + LuaType(f.results[0]) + "\n";
          }
        } else if (mem.kind == "constructor") {
          // An overload on the class describes calling the class itself. The constructor is also
          // written as a function of its own in the member loop below.
          for (const Form& f : mem.forms) out += "---@overload " + Fun(f, "") + "\n";
        }
      }
      // Comes after the annotations because they attach to the statement that follows them.
      out += s.path + " = {}\n";
    } else {
      if (s.path.empty()) {
        out += "\n";
      } else {
        declare(s.path);
      }
    }
    for (const Member& mem : s.members) {
      if (mem.kind == "property" || mem.kind == "static property" || mem.kind == "operator") continue;
      if (mem.forms.empty()) continue;
      const bool method = mem.kind == "method";
      const std::string q = s.path.empty() ? mem.name : s.path + (method ? ":" : ".") + mem.name;
      // The first form becomes the function statement; the remaining ones follow as overload
      // annotations above it.
      const Form& f = mem.forms[0];
      out += "\n";
      DocLines(out, f.doc.empty() ? mem.doc : f.doc);
      std::string args;
      for (size_t i = 0; i < f.params.size(); ++i) {
        out += "---@param " + ArgName(f, i) + " " +
               LuaType(f.params[i], CallbackNames(f.doc, ArgName(f, i))) + "\n";
        // The argument list has to use the same names as the param annotations, which are matched
        // by name. ArgName supplies both.
        args += (i ? ", " : "") + ArgName(f, i);
      }
      for (const std::string& r : f.results) out += "---@return " + LuaType(r) + "\n";
      // The colon in a method's own statement implies self, but an overload has to spell it out,
      // hence the class path here.
      for (size_t i = 1; i < mem.forms.size(); ++i)
        out += "---@overload " + Fun(mem.forms[i], method ? s.path : "") + "\n";
      out += "function " + q + "(" + args + ") end\n";
    }
  }
  return out;
}

// Works straight on the registered entries, in their order, without the grouping Build does.
std::string Text(const StateData& d) {
  std::string out;
  auto params = [&](const Signature& s) {
    std::string p;
    for (detail::NameFn n : s.params) p += (p.empty() ? "" : ", ") + n(d);
    return p;
  };
  for (const ApiEntry& e : d.api) {
    std::string line;
    if (e.kind == "class" || e.kind == "enum") {
      // A blank line goes before each class or enumeration, except at the very start of the text.
      line = (out.empty() ? "" : "\n") + e.kind + " " + e.name + (e.text.empty() ? "" : " (" + e.text + ")");
    } else if (e.kind == "value") {
      line = "  " + e.owner + "." + e.name + " = " + e.text;
    } else if (e.kind == "property" || e.kind == "static property") {
      std::string type = e.signatures.empty() || !e.signatures[0].result ? "" : e.signatures[0].result(d);
      line = "  " + e.kind + " " + e.owner + "." + e.name + ": " + type + (e.readOnly ? " (read-only)" : "");
    } else if (e.kind == "function" && !e.text.empty()) {
      line = "function " + e.name + e.text;
    } else {
      const char* sep = e.kind == "method" ? ":" : ".";
      std::string qualified = e.owner.empty() ? e.name : e.owner + sep + e.name;
      std::string prefix = e.owner.empty() ? e.kind + " " : "  " + e.kind + " ";
      // One line per overload, each with the doc of its signature. The branch then skips the
      // shared ending, so the entry's own doc is not added.
      for (size_t i = 0; i < e.signatures.size(); ++i) {
        const auto& s = e.signatures[i];
        line += (i ? "\n" : "") + prefix + qualified + "(" + params(s) + ")" +
                (s.result ? ": " + s.result(d) : "") + (s.doc.empty() ? "" : "  -- " + s.doc);
      }
      out += line + "\n";
      continue;
    }
    if (!e.doc.empty()) line += "  -- " + e.doc;
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string State::ApiReference() const { return ApiReference(ApiFormat::Text); }

std::string State::ApiReference(ApiFormat format, std::string_view preamble) const {
  // Without state data the result is empty, and the preamble is left out as well.
  if (!data_) return {};
  switch (format) {
    case ApiFormat::Text:
      return std::string(preamble) + Text(*data_);
    case ApiFormat::Markdown:
      return std::string(preamble) + Markdown(Build(*data_));
    case ApiFormat::Lua: {
      // The meta mark tells the language server that the file holds definitions and is not a
      // script to run. The preamble follows as Lua comments, line by line: "a", an empty line and
      // "b" become "-- a", "--" and "-- b".
      std::string out = "---@meta\n";
      std::string line;
      for (char c : preamble) {
        if (c == '\n') {
          out += line.empty() ? "--\n" : "-- " + line + "\n";
          line.clear();
        } else {
          line += c;
        }
      }
      // Writes the last line of a preamble that does not end in a newline.
      if (!line.empty()) out += "-- " + line + "\n";
      return out + LuaDefinitions(Build(*data_));
    }
  }
  return {};
}

}  // namespace luab
