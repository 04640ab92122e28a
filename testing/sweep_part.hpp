#pragma once
// One part of a long sweep over failure points (the 1st, 2nd, ... allocation failing), so that a sweep
// runs as several ctest tests spread over the cores. Part k of n takes every n-th point from k + 1: the
// parts are disjoint and together take every point, however many a run counts. Plain values; no state.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace testing_support {

struct SweepPart {
  std::size_t index = 0;  // from 0
  std::size_t count = 1;

  std::size_t First() const { return index + 1; }
  // The point after `point` in this part: for (nth = part.First(); nth <= points; nth = part.Next(nth)).
  std::size_t Next(std::size_t point) const { return point + count; }
  // "part2of6", for a test's name.
  std::string Name() const { return "part" + std::to_string(index + 1) + "of" + std::to_string(count); }
  // "_part2of6" after an item's name, "" for a sweep in one part.
  std::string Suffix() const { return count == 1 ? "" : "_" + Name(); }
};

inline void PrintTo(const SweepPart& part, std::ostream* out) { *out << part.Name(); }

// The `count` parts of one sweep, for a test parameterised by the part alone.
inline std::vector<SweepPart> SplitSweep(std::size_t count) {
  std::vector<SweepPart> parts;
  for (std::size_t index = 0; index < count; ++index) parts.push_back({index, count});
  return parts;
}

// A sweep of `item` (a command, a sample, an operation) in one of its parts.
template <class Item>
struct PartOfSweep {
  Item item;
  SweepPart part;
};

template <class Item>
void PrintTo(const PartOfSweep<Item>& sweep, std::ostream* out) {
  *out << sweep.item.name << sweep.part.Suffix();
}

// Every part of every item's sweep, each item split into the number of parts it names (`item.parts`).
template <class Items>
auto SplitSweeps(const Items& items) {
  std::vector<PartOfSweep<std::decay_t<decltype(*std::begin(items))>>> sweeps;
  for (const auto& item : items) {
    for (std::size_t index = 0; index < item.parts; ++index) sweeps.push_back({item, {index, item.parts}});
  }
  return sweeps;
}

// The test name of a part of a sweep, for INSTANTIATE_TEST_SUITE_P: "PullMessages_part2of6" for an
// item's sweep, "part2of6" for a sweep parameterised by the part alone.
struct SweepPartName {
  std::string operator()(const ::testing::TestParamInfo<SweepPart>& info) const { return info.param.Name(); }
  template <class Item>
  std::string operator()(const ::testing::TestParamInfo<PartOfSweep<Item>>& info) const {
    return std::string(info.param.item.name) + info.param.part.Suffix();
  }
};

}  // namespace testing_support
