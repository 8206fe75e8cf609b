// Nodes of a map's erased entries, kept for its next insertions: the tables
// of open descriptors gain and lose an entry at every open and close, and a
// run that opens the same files again and again then allocates nothing once
// warm.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace plat::sim {

template <class Map>
class NodeReuse {
public:
    // map[key] = value, in a kept node when there is one.
    template <class V>
    void put(Map& map, const typename Map::key_type& key, V&& value) {
        auto it = map.find(key);
        if (it != map.end()) {
            it->second = std::forward<V>(value);
        } else if (spare_.empty()) {
            map.emplace(key, std::forward<V>(value));
        } else {
            typename Map::node_type node = reused();
            node.key() = key;
            node.mapped() = std::forward<V>(value);
            map.insert(std::move(node));
        }
    }
    // Erases `key` (false when there is none); its value goes to `out`
    // (moved), its node is kept.
    template <class V>
    bool take(Map& map, const typename Map::key_type& key, V& out) {
        typename Map::node_type node = map.extract(key);
        if (!node) return false;
        out = std::move(node.mapped());
        keep(std::move(node));
        return true;
    }
    // Adds `key` to a set, in a kept node when there is one.
    void insert(Map& map, const typename Map::key_type& key) {
        if (map.count(key) != 0) return;
        if (spare_.empty()) {
            map.insert(key);
            return;
        }
        typename Map::node_type node = reused();
        node.value() = key;
        map.insert(std::move(node));
    }
    // Empties a set, keeping its nodes.
    void clear(Map& map) {
        while (!map.empty()) keep(map.extract(map.begin()));
    }
    bool erase(Map& map, const typename Map::key_type& key) {
        typename Map::node_type node = map.extract(key);
        if (!node) return false;
        keep(std::move(node));
        return true;
    }

private:
    static constexpr size_t kKept = 64;
    void keep(typename Map::node_type node) {
        if (spare_.size() < kKept) spare_.push_back(std::move(node));
    }
    typename Map::node_type reused() {
        typename Map::node_type node = std::move(spare_.back());
        spare_.pop_back();
        return node;
    }
    std::vector<typename Map::node_type> spare_;
};

}  // namespace plat::sim
