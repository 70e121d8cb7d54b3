#pragma once
// Storage for the nodes of the world's hash maps that keeps a node erased
// for the next insert: pairs begin and end touching every few steps, and
// a map that frees and allocates a node each time would allocate in
// steady play. Nodes come in blocks of kBlock, so the first insert past
// the largest size so far costs one allocation per kBlock nodes; nothing
// is given back before the pool goes (after its maps: declare it first).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::physics {

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // Null when `size` is not the pool's node size (the first size asked),
  // so that the caller allocates it itself.
  void* take(size_t size) {
    if (size_ == 0) size_ = size;
    if (size != size_) return nullptr;
    if (free_.empty()) grow();
    void* p = free_.back();
    free_.pop_back();
    return p;
  }
  bool give(void* p, size_t size) {
    if (size != size_) return false;
    free_.push_back(p);
    return true;
  }

 private:
  static constexpr size_t kBlock = 64;
  void grow() {
    blocks_.push_back(std::make_unique<std::byte[]>(size_ * kBlock));
    free_.reserve(kBlock * blocks_.size());  // every node fits: give() never allocates
    std::byte* base = blocks_.back().get();
    for (size_t i = kBlock; i-- > 0;) free_.push_back(base + i * size_);
  }
  size_t size_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::vector<void*> free_;
};

// A standard allocator over a NodePool: single nodes from the pool, anything
// else (bucket arrays) from the heap as usual.
template <class T>
struct PoolAllocator {
  using value_type = T;
  NodePool* pool;
  explicit PoolAllocator(NodePool* p) noexcept : pool(p) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& o) noexcept : pool(o.pool) {}  // NOLINT: rebinding
  T* allocate(size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 1)
      if (void* p = pool->take(sizeof(T))) return static_cast<T*>(p);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n == 1 && pool->give(p, sizeof(T))) return;
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>& o) const noexcept {
    return pool == o.pool;
  }
};

// Lists by group number whose map nodes and lists are kept when a group
// goes, for the next group: groups come and go as bodies fall asleep and wake.
template <class V>
class GroupLists {
  using Map = std::unordered_map<uint32_t, std::vector<V>, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                 PoolAllocator<std::pair<const uint32_t, std::vector<V>>>>;

 public:
  using iterator = typename Map::iterator;
  GroupLists() { spare_.reserve(16); }
  GroupLists(const GroupLists&) = delete;
  GroupLists& operator=(const GroupLists&) = delete;

  // Keeps `lists` lists of room for `each` ready.
  void prepare(size_t lists, size_t each) {
    spare_.reserve(std::max(spare_.capacity(), lists));
    while (spare_.size() < lists) spare_.emplace_back().reserve(each);
  }
  std::vector<V>& operator[](uint32_t group) {
    auto [it, made] = map_.try_emplace(group);
    if (made && !spare_.empty()) {
      it->second = std::move(spare_.back());
      spare_.pop_back();
    }
    return it->second;
  }
  iterator find(uint32_t group) { return map_.find(group); }
  iterator begin() { return map_.begin(); }
  iterator end() { return map_.end(); }
  bool empty() const { return map_.empty(); }
  iterator erase(iterator it) {
    it->second.clear();
    spare_.push_back(std::move(it->second));
    return map_.erase(it);
  }

 private:
  NodePool nodes_;  // before the map: it outlives it
  Map map_{0, std::hash<uint32_t>{}, std::equal_to<uint32_t>{},
           PoolAllocator<std::pair<const uint32_t, std::vector<V>>>(&nodes_)};
  std::vector<std::vector<V>> spare_;
};

}  // namespace engine::physics
