#pragma once
// List types whose comparison differs from std::vector's.
#include <algorithm>
#include <utility>
#include <vector>

namespace tavorin::client {

// A list that compares equal to another when it holds the same elements in any order (one list a
// permutation of the other under the element's equality). Everything else is std::vector.
template <class T>
class UnorderedList : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  UnorderedList() = default;
  UnorderedList(std::vector<T> other) : std::vector<T>(std::move(other)) {}  // NOLINT: implicit on purpose

  friend bool operator==(const UnorderedList& a, const UnorderedList& b) {
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin());
  }
};

// A list that is carried along but never takes part in the comparison of the struct holding it.
template <class T>
class UncomparedList : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  UncomparedList() = default;
  UncomparedList(std::vector<T> other) : std::vector<T>(std::move(other)) {}  // NOLINT: implicit on purpose

  friend bool operator==(const UncomparedList&, const UncomparedList&) { return true; }
};

}  // namespace tavorin::client
