// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/interned_stacks.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace varnel::interned_stacks {
namespace {

// One link of a stack chain: the id of the stack beneath it and the number on top; a node's id is
// its index in TTable::nodes.
struct TNode {
  std::uint64_t below;
  std::uint32_t top;
  bool operator==(const TNode&) const = default;
};

struct TNodeHash {
  std::size_t operator()(const TNode& node) const { return node.below * 0x9E3779B97F4A7C15ull ^ node.top; }
};

// The mutex guards both members; ids maps each node stored to its index, so an equal pair is
// stored once and equal stacks meet the same chain.
struct TTable {
  std::mutex mutex;
  std::vector<TNode> nodes{TNode{0, 0}};  // node 0 is the empty stack
  std::unordered_map<TNode, std::uint64_t, TNodeHash> ids;
};

TTable& Table() {
  // Lives as long as the program: ids in stored states must stay valid.
  static auto* const table = new TTable;
  return *table;
}

}  // namespace

// Walks from the first element up, finding or adding each node on the id so far: {4, 7} looks up
// (0, 4), then (that id, 7). An empty stack gives 0.
std::uint64_t Intern(const std::vector<std::uint32_t>& stack) {
  TTable& table = Table();
  std::lock_guard lock(table.mutex);
  std::uint64_t id = 0;
  for (const std::uint32_t top : stack) {
    const TNode node{id, top};
    // A new node's id is the size before the push, which is the index it lands at.
    const auto [it, added] = table.ids.try_emplace(node, table.nodes.size());
    if (added) table.nodes.push_back(node);
    id = it->second;
  }
  return id;
}

std::vector<std::uint32_t> Lookup(std::uint64_t id) {
  TTable& table = Table();
  std::vector<std::uint32_t> stack;
  std::lock_guard lock(table.mutex);
  if (id >= table.nodes.size()) return stack;
  // Tops are gathered from the top down by following below to node 0, then reversed so the first
  // element comes first, as Intern reads it.
  while (id != 0) {
    stack.push_back(table.nodes[id].top);
    id = table.nodes[id].below;
  }
  std::reverse(stack.begin(), stack.end());
  return stack;
}

}  // namespace varnel::interned_stacks
