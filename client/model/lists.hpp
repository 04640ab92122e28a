#pragma once
// List types whose comparison differs from std::vector's. Plain values; no shared state.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

namespace tavorin::client {

// The storage of a list: std::vector, or, for a list that is usually short (kInline > 0), a vector that
// keeps up to kInline elements inside the record that holds it. Reading a reply then costs no
// allocation for such a list; a longer one moves to the heap as std::vector's would.
template <class T, std::size_t kInline>
using ListStorage = std::conditional_t<kInline == 0, std::vector<T>, boost::container::small_vector<T, kInline>>;

// Appends an element for a reader to fill. A list with inline storage default-initialises it: the
// element's member initialisers run without the zero-fill of the whole element that emplace_back()'s
// value-initialisation does first (every member of the client's records has an initialiser or a
// constructor). std::vector has no such append.
template <class List>
void AppendBlank(List& list) {
  if constexpr (requires { list.resize(0, boost::container::default_init); }) {
    list.resize(list.size() + 1, boost::container::default_init);
  } else {
    list.emplace_back();
  }
}

template <class Storage, class T>
Storage ListFrom(std::vector<T>&& other) {
  if constexpr (std::is_same_v<Storage, std::vector<T>>) {
    return std::move(other);
  } else {
    return Storage(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
  }
}

// A list that compares equal to another when it holds the same elements in any order (one list a
// permutation of the other under the element's equality). Everything else is its storage's.
// Its implicit move members do not throw, though the inline storage's are not marked so: elements held
// inline are moved one by one into the target's own inline room, which always fits them (no
// allocation), and every element type moves without throwing (numbers, strings, these lists).
template <class T, std::size_t kInline = 0>
// NOLINTNEXTLINE(bugprone-exception-escape)
class UnorderedList : public ListStorage<T, kInline> {
  using Storage = ListStorage<T, kInline>;

 public:
  using Storage::Storage;
  UnorderedList() = default;
  UnorderedList(std::vector<T> other) : Storage(ListFrom<Storage>(std::move(other))) {}  // NOLINT: implicit on purpose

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
