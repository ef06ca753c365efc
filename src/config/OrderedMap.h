#pragma once
// A map that keeps its entries in the order their keys were first added. Setting a key that is
// already there replaces the value in place, so a configuration read back in document order
// lists its entries the way the file did.
#include <map>
#include <utility>
#include <vector>

namespace brix {

template <class K, class V>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  const V* Find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* Find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool Contains(const K& key) const { return index_.count(key) > 0; }

  void Set(const K& key, V value) {
    auto [it, added] = index_.emplace(key, entries_.size());
    if (added)
      entries_.emplace_back(key, std::move(value));
    else
      entries_[it->second].second = std::move(value);
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

 private:
  std::vector<Entry> entries_;
  std::map<K, size_t> index_;
};

}  // namespace brix
