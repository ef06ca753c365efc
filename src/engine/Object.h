#pragma once
// Base of scene objects and components, and Ref<T>, the weak handle everything but the owner
// holds. A Ref is null once its object is destroyed: that is the engine's null test.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

struct MissingObjectError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string DemangledName(const std::type_info& t);

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  bool IsDestroyed() const { return destroyed_; }
  // Marked for destruction at the end of the frame (or after its delay); still usable until then.
  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class App;
  friend class SceneObject;
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* raw) {
    if (raw) {
      raw_ = raw;
      weak_ = std::shared_ptr<T>(static_cast<Object*>(raw)->shared_from_this(), raw);
    }
  }
  Ref(const std::shared_ptr<T>& p) : raw_(p.get()), weak_(p) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : raw_(o.raw_), weak_(o.weak_) {}

  // The object, or nullptr when it was never set or has been destroyed.
  T* get() const { return (raw_ && !weak_.expired() && !raw_->IsDestroyed()) ? raw_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* t = get();
    if (!t)
      throw MissingObjectError("the " + DemangledName(typeid(T)) + " has been destroyed or was never set");
    return t;
  }
  T& operator*() const { return *operator->(); }
  // Same target, destroyed or not.
  bool Is(const T* p) const { return raw_ == p; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { *this = Ref(); }

 private:
  template <class U>
  friend class Ref;
  T* raw_ = nullptr;
  std::weak_ptr<T> weak_;
};

}  // namespace engine
