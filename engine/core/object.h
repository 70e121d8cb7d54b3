#pragma once
// Base of everything a scene holds, and the weak handle that refers to it.
//
// Every Object gets a 64-bit id when it is made; ids are never reused within
// a process, so a Ref<T> to a destroyed object reads as empty for good, even
// after a scene change or between tests.

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object {
 public:
  Object();
  // A copy is a new object with a new id (Instantiate relies on this).
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  uint64_t instanceId() const { return id_; }

  // True until the end of the frame in which the object was destroyed.
  static bool isAlive(uint64_t id);
  static Object* find(uint64_t id);
  static size_t liveCount();

 private:
  uint64_t id_;
};

// A weak reference by id. Reads as empty (nullptr) once its target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Object*>(target)->instanceId() : 0), ptr_(target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return (id_ != 0 && Object::isAlive(id_)) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  uint64_t id() const { return id_; }
  void reset() {
    id_ = 0;
    ptr_ = nullptr;
  }

 private:
  uint64_t id_ = 0;
  T* ptr_ = nullptr;
};

}  // namespace engine
