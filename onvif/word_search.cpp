#include "onvif/word_search.hpp"

#include <algorithm>
#include <stdexcept>

namespace onvif {

WordSearch::WordSearch(std::span<const std::string_view> words) {
  std::size_t word_bytes = 0;
  std::size_t longest = 0;
  for (const std::string_view word : words) {
    word_bytes += word.size();
    longest = std::max(longest, word.size());
  }
  if (word_bytes >= kNone - 1 || words.size() >= kNone) throw std::length_error("WordSearch: words too long");

  // The trie of the words, numbered in the order its states are made. Sorted words share their
  // common prefix with the word before, so each word adds states only below the path of the one
  // before it, and every state's edges are made in ascending order of their labels.
  std::vector<State> parent;
  std::vector<unsigned char> label;
  parent.reserve(word_bytes + 1);
  label.reserve(word_bytes + 1);
  first_.reserve(word_bytes + 1);
  parent.push_back(kNone);
  label.push_back(0);
  first_.push_back(kNone);
  std::vector<State> path;  // the states along the word before, the root first
  path.reserve(longest + 1);
  path.push_back(0);
  std::string_view previous;
  for (std::size_t index = 0; index < words.size(); ++index) {
    const std::string_view word = words[index];
    const std::size_t shorter = std::min(previous.size(), word.size());
    std::size_t common = 0;
    while (common < shorter && previous[common] == word[common]) ++common;
    const bool ascending = common == word.size()
                               ? word.size() == previous.size()
                               : common == previous.size() || static_cast<unsigned char>(word[common]) >
                                                                  static_cast<unsigned char>(previous[common]);
    if (!ascending) throw std::invalid_argument("WordSearch: words not in ascending order");
    path.resize(common + 1);
    for (std::size_t at = common; at < word.size(); ++at) {
      parent.push_back(path.back());
      label.push_back(static_cast<unsigned char>(word[at]));
      first_.push_back(kNone);
      path.push_back(static_cast<State>(parent.size() - 1));
    }
    if (first_[path.back()] == kNone) first_[path.back()] = static_cast<State>(index);
    previous = word;
  }
  path = {};

  // Each state's edges side by side (counted, then placed in state order, which keeps their labels
  // ascending), the starts shifted back into place afterwards.
  const std::size_t states = parent.size();
  edges_begin_.assign(states + 1, 0);
  for (std::size_t state = 1; state < states; ++state) ++edges_begin_[parent[state] + 1];
  for (std::size_t state = 1; state <= states; ++state) edges_begin_[state] += edges_begin_[state - 1];
  edge_target_.resize(states - 1);
  edge_label_.resize(states - 1);
  for (std::size_t state = 1; state < states; ++state) {
    const State edge = edges_begin_[parent[state]]++;
    edge_target_[edge] = static_cast<State>(state);
    edge_label_[edge] = label[state];
  }
  for (std::size_t state = states; state > 0; --state) edges_begin_[state] = edges_begin_[state - 1];
  edges_begin_[0] = 0;
  label = {};

  // Failure links in breadth-first order, so that every shallower state's link and first word are
  // known: a state's first word is its own or its failure link's, whichever comes first. The parent
  // table serves as the queue.
  std::vector<State>& queue = parent;
  fail_.assign(states, 0);
  std::size_t tail = 0;
  queue[tail++] = 0;
  for (std::size_t head = 0; head < tail; ++head) {
    const State state = queue[head];
    for (State edge = edges_begin_[state]; edge < edges_begin_[state + 1]; ++edge) {
      const State target = edge_target_[edge];
      fail_[target] = state == 0 ? 0 : Next(fail_[state], edge_label_[edge]);
      first_[target] = std::min(first_[target], first_[fail_[target]]);
      queue[tail++] = target;
    }
  }
}

WordSearch::State WordSearch::Next(State state, unsigned char label) const {
  for (;;) {
    const auto begin = edge_label_.begin() + edges_begin_[state];
    const auto end = edge_label_.begin() + edges_begin_[state + 1];
    const auto found = std::lower_bound(begin, end, label);
    if (found != end && *found == label) return edge_target_[static_cast<std::size_t>(found - edge_label_.begin())];
    if (state == 0) return 0;
    state = fail_[state];
  }
}

std::optional<std::size_t> WordSearch::First(std::string_view text) const {
  State state = 0;
  State first = first_[0];
  for (const char c : text) {
    if (first == 0) break;  // nothing comes before the first word
    state = Next(state, static_cast<unsigned char>(c));
    first = std::min(first, first_[state]);
  }
  if (first == kNone) return std::nullopt;
  return first;
}

}  // namespace onvif
