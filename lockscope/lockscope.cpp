/*
 * Reports on the per-thread lock trees in the shared GraphStatics: recorded mutex names, each
 * thread's tree as text, lock-order cycles, and a pass that prunes re-acquisitions of mutexes
 * already held. Each public function holds the statics mutex while it reads or prunes the trees.
 * Thread roots are never reported, only their children. The cycle report merges the nodes of equal
 * id from all trees into one throwaway Graph and then walks its paths.
 */
#include "lockscope/lockscope.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

namespace lockscope {
namespace {

using Path = std::vector<std::uint64_t>;

// Pre-order, so the first named occurrence of an id wins; unnamed nodes add nothing and leave the
// id free for a later name.
void CollectNames(const LockNode& node, std::vector<std::pair<std::uint64_t, std::string>>& names) {
  if (node.name_ != nullptr &&
      std::none_of(names.begin(), names.end(), [&](const auto& entry) { return entry.first == node.id_; })) {
    names.emplace_back(node.id_, node.name_);
  }
  for (const LockNode& child : node.children_) CollectNames(child, names);
}

std::size_t Digits(std::uint64_t id) {
  std::size_t digits = 0;
  for (; id != 0; id /= 10) ++digits;
  return digits;
}

// Each path runs along one line; every further child starts a new line aligned under its first sibling.
void PrintTree(const LockNode& node, const std::string& indent, bool first) {
  if (!first) std::cout << indent;
  std::cout << node.id_ << ' ';
  std::cout << (node.children_.empty() ? "\n" : "-> ");
  // "id -> " is the digit count plus four characters wide, so later children line up under the
  // first child: 3 + 4 = 7 spaces for 100.
  const std::string child_indent = indent + std::string(Digits(node.id_) + 4, ' ');
  for (std::size_t i = 0; i < node.children_.size(); ++i) PrintTree(node.children_[i], child_indent, i == 0);
}

class Graph {
 public:
  // Vertices sit behind unique_ptr, so the pointers kept in edges_ stay valid as vertices_ grows.
  GraphNode* FindOrCreate(std::uint64_t id) {
    for (const auto& vertex : vertices_) {
      if (vertex->id_ == id) return vertex.get();
    }
    vertices_.push_back(std::make_unique<GraphNode>());
    vertices_.back()->id_ = id;
    return vertices_.back().get();
  }

  void AddTree(const LockNode& node) {
    GraphNode* vertex = FindOrCreate(node.id_);
    for (const LockNode& child : node.children_) {
      // One edge per target id, however often the same order recurs across trees or threads.
      const bool known = std::any_of(vertex->edges_.begin(), vertex->edges_.end(),
                                     [&](const GraphNode* target) { return target->id_ == child.id_; });
      if (!known) vertex->edges_.push_back(FindOrCreate(child.id_));
      AddTree(child);
    }
  }

  // Walks every path from every vertex; a path whose next edge returns to an earlier vertex is a cycle.
  // A cycle is thus reported once per start vertex that leads into it.
  std::vector<Path> FindCycles() const {
    std::vector<Path> cycles;
    for (const auto& vertex : vertices_) Walk(*vertex, Path{}, cycles);
    return cycles;
  }

 private:
  // The search skips the current vertex, so a self edge walks once more and reads "7 7". A longer
  // cycle is recorded without its closing vertex: 1 -> 2 -> 1 gives "1 2". The path is copied so
  // that sibling branches stay apart.
  static void Walk(const GraphNode& vertex, Path path, std::vector<Path>& cycles) {
    path.push_back(vertex.id_);
    for (const GraphNode* target : vertex.edges_) {
      const bool closes = std::find(path.begin(), path.end() - 1, target->id_) != path.end() - 1;
      if (closes) {
        cycles.push_back(path);
      } else {
        Walk(*target, path, cycles);
      }
    }
  }

  std::vector<std::unique_ptr<GraphNode>> vertices_;
};

// A child whose id is already on the path is a re-lock and is erased with its whole subtree; i
// stays put because erase moves the next child into slot i.
void RemoveRecursive(LockNode& node, Path& path) {
  path.push_back(node.id_);
  for (std::size_t i = 0; i < node.children_.size();) {
    if (std::find(path.begin(), path.end(), node.children_[i].id_) != path.end()) {
      node.children_.erase(node.children_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      RemoveRecursive(node.children_[i], path);
      ++i;
    }
  }
  path.pop_back();
}

}  // namespace

std::shared_ptr<GraphStatics> GetGraphStatics() {
  // Created once with thread-safe initialisation; every caller shares the same object.
  static const std::shared_ptr<GraphStatics> statics = std::make_shared<GraphStatics>();
  return statics;
}

void PrintMutexNames() {
  // Gathered under the lock, printed after it is released.
  std::vector<std::pair<std::uint64_t, std::string>> names;
  {
    const auto statics = GetGraphStatics();
    std::lock_guard lock(statics->mutex_);
    for (const LockNode& root : statics->threads_) {
      for (const LockNode& child : root.children_) CollectNames(child, names);
    }
  }
  std::cout << "Mutex Names\n";
  for (const auto& [id, name] : names) std::cout << id << ' ' << name << '\n';
  std::cout.flush();
}

void PrintThreads() {
  const auto statics = GetGraphStatics();
  std::lock_guard lock(statics->mutex_);
  for (std::size_t i = 0; i < statics->threads_.size(); ++i) {
    std::cout << "Thread " << (i + 1) << '\n';
    for (const LockNode& child : statics->threads_[i].children_) PrintTree(child, std::string(), true);
    std::cout << '\n';
  }
  std::cout.flush();
}

void PrintPotentialDeadlocks() {
  const auto statics = GetGraphStatics();
  std::lock_guard lock(statics->mutex_);
  Graph graph;
  for (const LockNode& root : statics->threads_) {
    for (const LockNode& child : root.children_) graph.AddTree(child);
  }
  std::cout << "Potential Deadlocks\n";
  for (const Path& path : graph.FindCycles()) {
    for (std::uint64_t id : path) std::cout << id << ' ';
    std::cout << '\n';
  }
  // endl ends the report with a blank line even when no cycle was found.
  std::cout << std::endl;
}

void RemoveRecursiveLocks() {
  const auto statics = GetGraphStatics();
  std::lock_guard lock(statics->mutex_);
  for (LockNode& root : statics->threads_) {
    Path path;
    for (LockNode& child : root.children_) RemoveRecursive(child, path);
  }
}

}  // namespace lockscope
