// Class tables, metatables and the lookups behind them (the messages of the binding's errors and
// the overload dispatch are in RegistryMessages.cpp, enumerations in RegistryEnums.cpp).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/Suggest.h"
#include "luabind/Class.h"
#include "luabind/RegistryPaths.h"

namespace luab::detail {

// Text of a key for error messages: a string or number as itself, another kind as its type name in
// angle brackets, so a table key reads "<table>". lua_tostring turns a number into a string in its
// stack slot, so call this where the original value is no longer needed.
std::string KeyText(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) return lua_tostring(L, idx);
  return std::string("<") + luaL_typename(L, idx) + ">";
}

std::string LastPart(const std::string& path) {
  auto p = path.rfind('.');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Pushes the table at a dotted path, creating plain tables where nothing is (raw access: the
// tables on the way are ours or the script's namespaces).
void PushTableAt(lua_State* L, std::string_view path) {
  // The stack holds one table at the top of each round, the parent, and the loop swaps it for its
  // child. For "A.B" the first round takes part "A" with start 0 and dot 1, the second takes "B"
  // from start 2 and stops. An empty path leaves the global table itself.
  lua_pushglobaltable(L);
  size_t start = 0;
  while (!path.empty()) {
    size_t dot = path.find('.', start);
    std::string part(
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    // Anything that is not a table, nil or another value, is replaced by a new table stored in the
    // parent.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    // Drops the parent from under the child, so exactly one table remains however deep the path
    // goes.
    lua_remove(L, -2);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
}

// Pops the value on top into `path` ("A.B.name"), creating the tables before the last part.
void RawStore(lua_State* L, const std::string& path) {
  // For "Engine.Foo" the parent is the table at "Engine" and the key is "Foo"; a path without a
  // dot goes straight into the global table.
  auto dot = path.rfind('.');
  if (dot == std::string::npos)
    lua_pushglobaltable(L);
  else
    PushTableAt(L, std::string_view(path).substr(0, dot));
  std::string last = LastPart(path);
  lua_pushlstring(L, last.data(), last.size());
  lua_pushvalue(L, -3);
  // The raw write bypasses __newindex, so a type can be stored inside a class table without
  // running that class's write handler.
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

namespace {

// luaL_ref pops the table and returns an integer key; the registry entry is what keeps the table
// alive, and callers get it back with lua_rawgeti.
int NewRefTable(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// ---- misses ----

// The string keys of the table at `idx`, raw.
void AddKeys(lua_State* L, int idx, std::vector<std::string>& out) {
  idx = lua_absindex(L, idx);
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    if (lua_type(L, -2) == LUA_TSTRING) out.emplace_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
}

// A misspelled member fails where it is read, naming the closest members, rather than as "attempt
// to call a nil value" further on. Only reads that find nothing come here.
[[noreturn]] void ThrowNoMember(const ClassInfo& c, const std::string& key,
                                const std::vector<std::string>& names) {
  std::string message = c.name + " has no member '" + key + "'";
  const std::vector<std::string> close = engine::ClosestNames(key, names);
  for (size_t i = 0; i < close.size(); ++i)
    message += (i == 0 ? " (did you mean " : i + 1 == close.size() ? " or " : ", ") + close[i];
  if (!close.empty()) message += "?)";
  throw std::runtime_error(message);
}

// (members, key): the __index of a member table, reached when the raw lookup found nothing.
int MemberMiss(lua_State* L) {
  if (lua_type(L, 2) != LUA_TSTRING) return lua_pushnil(L), 1;
  std::vector<std::string> names;
  AddKeys(L, 1, names);
  ThrowNoMember(*static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1))), lua_tostring(L, 2),
                names);
}

// ---- instances ----

// (obj, key). Only the metatable of our boxes holds this function, and scripts cannot reach that
// metatable (__metatable hides it; the state has no debug.getmetatable or debug.getregistry), so
// the object is one of our boxes, of the class whose metatable this is: that class's read cache
// belongs to this closure, whose upvalues 2.. keep the cached names and method closures alive.
int InstanceIndex(lua_State* L) {
  auto* b = static_cast<Box*>(lua_touserdata(L, 1));
  const void* key = lua_topointer(L, 2);  // a string's interned object
  ClassInfo* c = b && b->magic == kBoxMagic && key ? const_cast<ClassInfo*>(b->cls) : nullptr;
  if (c) {
    for (int i = 0; i < ClassInfo::kReadCache; ++i)
      if (c->readKeys[i] == key) {
        if (Property* p = c->readProps[i]) return p->getFrom(L, p, b);
        lua_pushvalue(L, lua_upvalueindex(3 + 2 * i));
        return 1;
      }
  }
  lua_pushvalue(L, 2);
  const int type = lua_rawget(L, lua_upvalueindex(1));
  Property* p = type == LUA_TLIGHTUSERDATA ? static_cast<Property*>(lua_touserdata(L, -1)) : nullptr;
  if (c && (p || type == LUA_TFUNCTION) && lua_type(L, 2) == LUA_TSTRING) {
    const int slot = c->readNext;
    c->readNext = (slot + 1) % ClassInfo::kReadCache;
    lua_pushvalue(L, 2);
    lua_replace(L, lua_upvalueindex(2 + 2 * slot));
    lua_pushvalue(L, -1);
    lua_replace(L, lua_upvalueindex(3 + 2 * slot));
    c->readKeys[slot] = key;
    c->readProps[slot] = p;
  }
  if (p) return c ? p->getFrom(L, p, b) : p->get(L, p);
  if (type == LUA_TNIL && c && lua_type(L, 2) == LUA_TSTRING) [[unlikely]] {
    std::vector<std::string> names;
    AddKeys(L, lua_upvalueindex(1), names);
    ThrowNoMember(*c, lua_tostring(L, 2), names);
  }
  return 1;
}

int InstanceNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  // Upvalue 1 is the setter table, 2 the member table and 3 the ClassInfo. A property with a
  // setter is found in the first.
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* p = static_cast<Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return p->set(L, p);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  // A property entry among the members without a setter is read-only. Assigning to a method's name
  // finds a function there instead, so it reports that there is no such property.
  const bool readOnly = lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA;
  lua_pop(L, 1);
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
  if (readOnly) throw std::runtime_error("property '" + cls->name + "." + KeyText(L, 2) + "' is read-only");
  throw std::runtime_error(cls->name + " has no property '" + KeyText(L, 2) + "'");
}

int BoxGc(lua_State* L) {
  auto* b = static_cast<Box*>(lua_touserdata(L, 1));
  if (b && lua_rawlen(L, 1) >= sizeof(Box) && b->magic == kBoxMagic && b->destroy) {
    // The pointer is cleared before the call, so a second run of this finalizer destroys nothing.
    // The magic is cleared last, while the header still describes the box during its destruction.
    auto destroy = b->destroy;
    b->destroy = nullptr;
    destroy(b);
    b->magic = 0;
  }
  return 0;
}

int BoxToString(lua_State* L) {
  Box* b = ToBox(L, 1);
  // The three forms are a plain address for a userdata that is not a classed box, the class name
  // marked as destroyed, and the class name with the object's address.
  if (!b || !b->cls) {
    lua_pushfstring(L, "userdata: %p", lua_touserdata(L, 1));
  } else if (Dead(b)) {
    lua_pushfstring(L, "%s (destroyed)", b->cls->name.c_str());
  } else {
    lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
  }
  return 1;
}

// ---- class tables ----

int ClassIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* p = static_cast<Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return p->get(L, p);
  }
  lua_pop(L, 1);
  // Methods through the class table too: Class.Method(obj, ...).
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    if (lua_type(L, 2) == LUA_TSTRING) {
      std::vector<std::string> names;
      AddKeys(L, 1, names);  // statics, and what scripts added
      AddKeys(L, lua_upvalueindex(1), names);
      AddKeys(L, lua_upvalueindex(2), names);
      ThrowNoMember(*static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3))),
                    lua_tostring(L, 2), names);
    }
    lua_pushnil(L);
  }
  return 1;
}

int ClassNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  // Upvalue 1 holds the static setters, 2 the static getters and 3 the ClassInfo. Keys already
  // present in the class table are overwritten by Lua without coming here.
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* p = static_cast<Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return p->set(L, p);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  const bool readOnly = lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA;
  lua_pop(L, 1);
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
  if (readOnly) throw std::runtime_error("property '" + cls->name + "." + KeyText(L, 2) + "' is read-only");
  // Scripts may add their own functions to a class table.
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  // A raw write is required: an ordinary one would find the key still absent and call this handler
  // again.
  lua_rawset(L, 1);
  return 0;
}

// T(args) is T.new(args).
int ClassCall(lua_State* L) {
  // The lookup honours the class table's __index, so a `new` stored directly in the table wins and
  // other sources come after it.
  if (lua_getfield(L, 1, "new") == LUA_TNIL) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    return luaL_error(L, "%s has no constructor", luaL_optstring(L, -1, "this class"));
  }
  // The constructor takes the place of the class table below the arguments. For T(3, 4) the stack
  // becomes new, 3, 4, its height is 3 and the call passes 2 arguments.
  lua_replace(L, 1);
  // Afterwards the stack holds just the results, so its height is their number.
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// pairs(T): the class table's own entries (static functions, what scripts added), then the
// methods, so a script can list a class's functions the way it lists a plain table's. The key
// tells where the walk is: one present in the class table itself is still in the first part.
int ClassNext(lua_State* L) {
  lua_settop(L, 2);
  bool own = lua_isnil(L, 2);
  if (!own) {
    lua_pushvalue(L, 2);
    own = lua_rawget(L, 1) != LUA_TNIL;
    lua_pop(L, 1);
  }
  if (own) {
    lua_pushvalue(L, 2);
    // When the table's own entries run out, lua_next pushes nothing, and the key is reset to nil
    // so that the walk of the members starts at their beginning.
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    lua_replace(L, 2);
  }
  lua_pushvalue(L, 2);
  while (lua_next(L, lua_upvalueindex(1))) {  // key, value
    // Properties are light userdata and are passed over. With `new` in the class table and members
    // `move` and a property `hp`, the walk gives new, then move, then ends.
    if (lua_type(L, -1) == LUA_TFUNCTION) {
      lua_pushvalue(L, -2);
      const bool shadowed = lua_rawget(L, 1) != LUA_TNIL;
      lua_pop(L, 1);
      // A method whose name also exists in the class table must be skipped: returned as a key, it
      // would be taken for the first part on the next step, and the walk would go back and never
      // end.
      if (!shadowed) return 2;
    }
    lua_pop(L, 1);
  }
  return 0;
}

// Returns the usual triple for a generic for: the ClassNext closure from the upvalue, the class
// table and a nil first key.
int ClassPairs(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// Finds the API entry an overload belongs to, or nullptr. The kind is part of the match, so a
// method and a static function of one name keep separate entries.
ApiEntry* FindEntry(StateData& d, const std::string& owner, const std::string& name,
                    const std::string& kind) {
  for (auto& e : d.api)
    if (e.owner == owner && e.name == name && e.kind == kind) return &e;
  return nullptr;
}

const char* KindOf(Where w, const std::string& name) {
  if (w == Where::Method) return "method";
  if (w == Where::Meta) return "operator";
  return name == "new" ? "constructor" : "static";
}

// A member registered later may replace one a read cache remembers.
void ForgetReads(StateData& d) {
  // Every class is cleared, since derived classes have caches of their own. Null keys are enough:
  // InstanceIndex does not search the cache with a null key, so the old upvalues can stay.
  for (auto& c : d.classes) std::fill(std::begin(c->readKeys), std::end(c->readKeys), nullptr);
}

void UseIndexFunction(lua_State* L, ClassInfo& cls) {
  // Replaces the member table as __index by the InstanceIndex closure, once per class. A plain
  // table lookup would hand a script the Property pointer instead of the property's value.
  if (cls.hasProperties) return;
  cls.hasProperties = true;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.members);
  // The nils are the empty cache slots, a key and a value for each. Together with the member table
  // they give the count 1 + 2 * kReadCache, which must agree with the indices InstanceIndex uses.
  for (int i = 0; i < 2 * ClassInfo::kReadCache; ++i) lua_pushnil(L);
  lua_pushcclosure(L, &Trampoline<&InstanceIndex, false>, 1 + 2 * ClassInfo::kReadCache);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

// Copies the entries of table `from` missing in table `to` (both registry references).
void CopyMissing(lua_State* L, int from, int to) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, to);
  lua_rawgeti(L, LUA_REGISTRYINDEX, from);
  lua_pushnil(L);
  while (lua_next(L, -2)) {  // to, from, key, value
    lua_pushvalue(L, -2);
    // The key copy on top puts `to` at -5. Existing entries win, which lets a derived class keep
    // its own members over those of its base.
    if (lua_rawget(L, -5) == LUA_TNIL) {
      lua_pop(L, 1);
      lua_pushvalue(L, -2);
      lua_insert(L, -2);  // to, from, key, key, value
      // The raw write consumes one key and the value and leaves the other key on top, where
      // lua_next needs it.
      lua_rawset(L, -5);
    } else {
      lua_pop(L, 2);
    }
  }
  lua_pop(L, 2);
}

}  // namespace

// ---- engine objects ----

const ClassInfo* DynamicClass(lua_State* L, engine::Object* o, const ClassInfo* fallback) {
  const StateData& d = Data(L);
  // The match is on the exact dynamic type. For an unregistered subclass the fallback is used,
  // without a search through its bases.
  auto it = d.byType.find(std::type_index(typeid(*o)));
  return it != d.byType.end() ? it->second : fallback;
}

void PushObject(lua_State* L, engine::Object* o, const ClassInfo& cls) {
  StateData& d = Data(L);
  // The identity table maps an object's address to its userdata, so pushing an object again gives
  // the same Lua value, and it works as a table key and with raw equality.
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.identity);
  if (lua_rawgetp(L, -1, o) == LUA_TUSERDATA) {
    auto* b = static_cast<Box*>(lua_touserdata(L, -1));
    // The address may belong to a new object once the old one is gone: the Ref tells.
    if (b->cls == &cls && RefTarget(b) == o) {
      lua_remove(L, -2);
      return;
    }
  }
  // Reached with no usable box: nothing was stored, the class differs or the old object is gone.
  // The new box then takes over the entry for this address.
  lua_pop(L, 1);
  engine::Ref<engine::Object> ref(o);
  void* mem = lua_newuserdatauv(L, sizeof(RefBox), 0);
  new (mem)
      RefBox{Box{kBoxMagic, Hold::Ref, &cls, cls.fromObject(o), &DestroyValue<engine::Ref<engine::Object>>},
             std::move(ref)};
  // The metatable comes after the construction, because its __gc reads the box header and must not
  // see raw memory.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, o);
  // Removes the identity table and leaves the new userdata as the one pushed value.
  lua_remove(L, -2);
}

// ---- registration ----

ClassInfo& NewClass(lua_State* L, const void* key, const std::string& path, bool object,
                    const std::type_info& type, void* (*fromObject)(engine::Object*),
                    const std::string& doc) {
  StateData& d = Data(L);
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo& c = *owned;
  d.classes.push_back(std::move(owned));
  c.key = key;
  c.path = path;
  c.name = LastPart(path);
  c.object = object;
  c.fromObject = fromObject;
  c.members = NewRefTable(L);
  // A read the member table does not answer is a misspelling (hits never reach this).
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
  lua_newtable(L);
  lua_pushlightuserdata(L, &c);
  lua_pushcclosure(L, &Trampoline<&MemberMiss>, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  c.setters = NewRefTable(L);
  c.staticGetters = NewRefTable(L);
  c.staticSetters = NewRefTable(L);

  // The metatable of instances. Until the class has properties its __index is the member table
  // itself, the fastest lookup Lua has.
  lua_newtable(L);
  lua_pushstring(L, c.name.c_str());
  lua_setfield(L, -2, "__name");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.setters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
  lua_pushlightuserdata(L, &c);
  lua_pushcclosure(L, &Trampoline<&InstanceNewIndex>, 3);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &BoxToString);
  lua_setfield(L, -2, "__tostring");
  c.metatable = luaL_ref(L, LUA_REGISTRYINDEX);

  // The class table and its metatable: static properties and T(args).
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, c.name.c_str());
  lua_setfield(L, -2, "__name");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticGetters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
  lua_pushlightuserdata(L, &c);
  lua_pushcclosure(L, &Trampoline<&ClassIndex>, 3);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticSetters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticGetters);
  lua_pushlightuserdata(L, &c);
  lua_pushcclosure(L, &Trampoline<&ClassNewIndex>, 3);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &ClassCall);
  lua_setfield(L, -2, "__call");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
  lua_pushcclosure(L, &ClassNext, 1);
  lua_pushcclosure(L, &ClassPairs, 1);
  lua_setfield(L, -2, "__pairs");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  c.table = luaL_ref(L, LUA_REGISTRYINDEX);
  RawStore(L, path);
  // getmetatable(obj) answers the class table and never the metatable itself.
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.metatable);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.table);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  d.byKey[key] = &c;
  if (object) d.byType[std::type_index(type)] = &c;
  if (d.recordsApi) d.api.push_back(ApiEntry{path, "class", path, {}, doc});
  return c;
}

void SetBase(lua_State* L, ClassInfo& cls, const ClassInfo& base, void* (*upcast)(void*)) {
  cls.base = &base;
  cls.upcast = upcast;
  // Inheritance is a one-time copy, which saves a walk up the bases at each lookup. The base has
  // to be fully registered by now: what is added to it later does not reach this class. Static
  // functions and static properties are not copied.
  CopyMissing(L, base.members, cls.members);
  CopyMissing(L, base.setters, cls.setters);
  CopyMissing(L, base.metatable, cls.metatable);  // operators; ours are already there
  // The copied members may include properties, which need the index function even when this class
  // declares none itself.
  if (base.hasProperties) UseIndexFunction(L, cls);
  for (auto& e : Data(L).api)
    if (e.owner == cls.path && e.kind == "class") e.text = "derives from " + base.path;
}

void AddCallable(lua_State* L, ClassInfo& cls, Where where, const std::string& name,
                 std::unique_ptr<Callable> c, lua_CFunction entry, const std::string& doc) {
  StateData& d = Data(L);
  ForgetReads(d);
  Callable* raw = c.get();
  raw->sig.doc = doc;
  d.members.push_back(std::move(c));
  const std::string key = (where == Where::Method ? "m:" : where == Where::Static ? "s:" : "@") + name;
  lua_CFunction fn = entry;
  Member* up = raw;
  const char* kind = KindOf(where, name);
  const bool eq = where == Where::Meta && name == "__eq";
  if (eq && !cls.own.count(key)) {
    // Equality always goes through the set, for its answer to operands of another kind.
    auto s = std::make_unique<OverloadSet>();
    s->owner = &cls;
    s->name = name;
    cls.own[key] = s.get();
    d.members.push_back(std::move(s));
    if (d.recordsApi) d.api.push_back(ApiEntry{cls.path, kind, name, {}, doc});
  }
  if (auto it = cls.own.find(key); it != cls.own.end()) {
    auto* existing = static_cast<Callable*>(it->second);
    auto* set = dynamic_cast<OverloadSet*>(existing);
    if (!set) {
      auto s = std::make_unique<OverloadSet>();
      s->owner = &cls;
      s->name = name;
      s->isStatic = existing->isStatic;
      s->firstArg = existing->firstArg;
      s->alternatives.push_back(existing);
      set = s.get();
      d.members.push_back(std::move(s));
      cls.own[key] = set;
    }
    set->alternatives.push_back(raw);
    fn = eq ? &Trampoline<&OverloadSet::EqEntry> : &Trampoline<&OverloadSet::Entry>;
    up = set;
    if (ApiEntry* e = FindEntry(d, cls.path, name, kind)) e->signatures.push_back(raw->sig);
  } else {
    cls.own[key] = raw;
    if (d.recordsApi) d.api.push_back(ApiEntry{cls.path, kind, name, {raw->sig}, doc});
  }
  const int target = where == Where::Method   ? cls.members
                     : where == Where::Static ? cls.table
                                              : cls.metatable;
  lua_rawgeti(L, LUA_REGISTRYINDEX, target);
  lua_pushstring(L, name.c_str());
  lua_pushlightuserdata(L, up);
  lua_pushcclosure(L, fn, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void AddFunction(lua_State* L, const std::string& path, std::unique_ptr<Callable> c, lua_CFunction entry,
                 const std::string& doc) {
  StateData& d = Data(L);
  Callable* raw = c.get();
  raw->sig.doc = doc;
  d.members.push_back(std::move(c));
  lua_CFunction fn = entry;
  Member* up = raw;
  if (auto it = d.functions.find(path); it != d.functions.end()) {
    auto* existing = static_cast<Callable*>(it->second);
    auto* set = dynamic_cast<OverloadSet*>(existing);
    if (!set) {
      auto s = std::make_unique<OverloadSet>();
      s->name = path;
      s->alternatives.push_back(existing);
      set = s.get();
      d.members.push_back(std::move(s));
      d.functions[path] = set;
    }
    set->alternatives.push_back(raw);
    fn = &Trampoline<&OverloadSet::Entry>;
    up = set;
    if (ApiEntry* e = FindEntry(d, "", path, "function")) e->signatures.push_back(raw->sig);
  } else {
    d.functions[path] = raw;
    if (d.recordsApi) d.api.push_back(ApiEntry{"", "function", path, {raw->sig}, doc});
  }
  lua_pushlightuserdata(L, up);
  lua_pushcclosure(L, fn, 1);
  RawStore(L, path);
}

void AddRawFunction(lua_State* L, const std::string& path, lua_CFunction fn, const std::string& signature,
                    const std::string& doc) {
  lua_pushcfunction(L, fn);
  RawStore(L, path);
  if (!Data(L).recordsApi) return;
  ApiEntry e{"", "function", path, {}, doc};
  e.text = signature;
  Data(L).api.push_back(std::move(e));
}

void AddProperty(lua_State* L, ClassInfo& cls, std::unique_ptr<Property> p, bool isStatic, Signature sig,
                 const std::string& doc) {
  StateData& d = Data(L);
  ForgetReads(d);
  Property* raw = p.get();
  d.members.push_back(std::move(p));
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.staticGetters : cls.members);
  lua_pushlightuserdata(L, raw);
  lua_setfield(L, -2, raw->name.c_str());
  lua_pop(L, 1);
  if (raw->set) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.staticSetters : cls.setters);
    lua_pushlightuserdata(L, raw);
    lua_setfield(L, -2, raw->name.c_str());
    lua_pop(L, 1);
  }
  if (!isStatic) UseIndexFunction(L, cls);
  if (!d.recordsApi) return;
  ApiEntry e{cls.path, isStatic ? "static property" : "property", raw->name, {std::move(sig)}, doc};
  e.readOnly = raw->set == nullptr;
  d.api.push_back(std::move(e));
}

}  // namespace luab::detail
