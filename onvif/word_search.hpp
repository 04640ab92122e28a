#pragma once
// Finds which of a list of words, given in ascending byte order, is the first to occur anywhere in a
// text, in time linear in the words and the text however the words overlap ("a", "aa", "aaa"): an
// Aho-Corasick automaton whose every state keeps the first word that ends there or at any state on
// its failure chain. Built once, then read-only: const calls may run concurrently.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace onvif {

class WordSearch {
 public:
  // `words` in ascending byte order, as a std::map keeps its keys (an equal word may repeat: its first
  // index counts). They need not outlive the search.
  explicit WordSearch(std::span<const std::string_view> words);

  // What the search holds for words of `word_bytes` bytes in all, at most: for a caller that must
  // account for it before building one.
  static std::size_t BytesFor(std::size_t word_bytes) { return (word_bytes + 2) * kBytesPerState; }

  // The index of the first word (the smallest) that occurs in `text`; an empty word occurs in every
  // text. None when no word does.
  std::optional<std::size_t> First(std::string_view text) const;

 private:
  using State = std::uint32_t;
  static constexpr State kNone = static_cast<State>(-1);
  // The tables below per state: the edge into it (its target and label), where its edges start,
  // its failure link and its first word; and the parents and a path while building.
  static constexpr std::size_t kBytesPerState = 4 * sizeof(State) + 1 + 2 * sizeof(State);

  // The state reached from `state` by `label`, following failure links; the root when none is.
  State Next(State state, unsigned char label) const;

  // The edges of state s are edge_target_[edges_begin_[s] .. edges_begin_[s + 1]), in ascending order
  // of their labels (edge_label_), so that one is found by a binary search.
  std::vector<State> edges_begin_;
  std::vector<State> edge_target_;
  std::vector<unsigned char> edge_label_;
  std::vector<State> fail_;
  // The smallest index of a word ending at the state or on its failure chain; kNone for none.
  std::vector<State> first_;
};

}  // namespace onvif
