#pragma once
// Listener lists for widgets. A listener added from code is a target and a
// method, named by a ListenerKey: adding the same key twice keeps one, and
// removing by key takes exactly that one. Keys of lambdas with no method use
// a name instead ("console", "hud").

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

struct ListenerKey {
  uint64_t target = 0;  // instance id of the method's object; 0 for free code
  MethodKey method;     // the member function, as bytes; zero for named keys
  std::string name;     // free-form keys
  bool operator==(const ListenerKey&) const = default;

  template <class T, class M>
  static ListenerKey of(const T* target, M method) {
    ListenerKey k;
    k.target = target ? static_cast<const Object*>(target)->instanceId() : 0;
    k.method = MethodKey::of(method);
    return k;
  }
  static ListenerKey named(std::string name, uint64_t target = 0) {
    ListenerKey k;
    k.target = target;
    k.name = std::move(name);
    return k;
  }
};

// Copying a widget (Instantiate) copies its scene bindings but not these:
// code listeners belong to the code that added them, so a copy of a
// ListenerList starts empty.
template <class... Args>
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) {}
  ListenerList& operator=(const ListenerList&) { return *this; }

  // False (and no change) when the key is already there.
  bool add(ListenerKey key, std::function<void(Args...)> fn) {
    if (!fn || contains(key)) return false;
    entries_.push_back({std::move(key), std::move(fn)});
    return true;
  }
  bool remove(const ListenerKey& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  bool contains(const ListenerKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  // In the order added. Changes made by a listener apply from the next call.
  void invoke(Args... args) const {
    auto copy = entries_;
    for (auto& e : copy) e.fn(args...);
  }

 private:
  struct Entry {
    ListenerKey key;
    std::function<void(Args...)> fn;
  };
  std::vector<Entry> entries_;
};

// A process-wide list of observers with ids (the trace watches widgets through these).
template <class... Args>
class ObserverList {
 public:
  int add(std::function<void(Args...)> fn) {
    int id = next_++;
    fns_[id] = std::move(fn);
    return id;
  }
  void remove(int id) { fns_.erase(id); }
  void notify(Args... args) const {
    auto copy = fns_;
    for (auto& [id, fn] : copy) fn(args...);
  }

 private:
  std::map<int, std::function<void(Args...)>> fns_;
  int next_ = 1;
};

}  // namespace engine
