// The search for the first of a sorted list of words that occurs in a text (the backup files'
// attachment look-up): overlapping words, words found only through a shorter suffix, several words in
// one text, a plain search as a peer over many small random cases, and time linear in the words and
// the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/word_search.hpp"
#include "testing/growth_check.hpp"

namespace {

using onvif::WordSearch;

std::optional<std::size_t> FirstOf(const std::vector<std::string_view>& words, std::string_view text) {
  return WordSearch(words).First(text);
}

TEST(WordSearchTest, FindsTheFirstWordThatOccurs) {
  struct Case {
    const char* name;
    std::vector<std::string_view> words;
    std::string_view text;
    std::optional<std::size_t> first;
  };
  const std::vector<Case> cases = {
      {"one word", {"p1"}, "cid:p1", 0},
      {"a word inside another, the shorter first", {"a", "ab"}, "cid:ab", 0},
      {"a word inside another, only the longer in the text", {"ab", "b"}, "xab", 0},
      {"a word inside another, only the inner one", {"abc", "b"}, "abx", 1},
      {"prefixes of each other", {"a", "aa", "aaa"}, "xaaa", 0},
      {"prefixes of each other, the shortest missing", {"aa", "aaa"}, "baab", 0},
      {"only the longest of prefixes", {"aaa", "aab"}, "aaaa", 0},
      {"found through a shorter suffix", {"abcd", "bc"}, "abce", 1},
      {"found through a suffix of a suffix", {"abcd", "c", "zbcd"}, "abcx", 1},
      {"two words, the earlier first in the text", {"m", "z"}, "mz", 0},
      {"two words, the earlier last in the text", {"m", "z"}, "zm", 0},
      {"two words, the later alone", {"m", "z"}, "zz", 1},
      {"no word occurs", {"x", "y"}, "abc", std::nullopt},
      {"a word longer than the text", {"abcd"}, "abc", std::nullopt},
      {"empty text", {"a"}, "", std::nullopt},
      {"empty text and an empty word", {"", "a"}, "", 0},
      {"an empty word occurs everywhere", {"", "b"}, "b", 0},
      {"repeated words keep the first", {"a", "a", "b"}, "xa", 0},
      {"after repeated words", {"a", "a", "b"}, "b", 2},
      {"no words", {}, "abc", std::nullopt},
      {"bytes above 127", {"\x01", "\xff"}, "-\xff-", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FirstOf(c.words, c.text), c.first);
  }
  EXPECT_THROW(WordSearch(std::vector<std::string_view>{"b", "a"}), std::invalid_argument);
  EXPECT_THROW(WordSearch(std::vector<std::string_view>{"ab", "a"}), std::invalid_argument);
}

// Small words and texts over two letters overlap in every way; a plain search for each word in turn
// is the peer.
TEST(WordSearchTest, AgreesWithAPlainSearchOnRandomWords) {
  std::mt19937 random(20240601);
  const auto text_of = [&random](std::size_t longest) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, longest)(random), 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 2);
    return text;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> owned(std::uniform_int_distribution<std::size_t>(0, 6)(random));
    for (std::string& word : owned) word = text_of(4);
    std::sort(owned.begin(), owned.end());
    const std::vector<std::string_view> words(owned.begin(), owned.end());
    const WordSearch search(words);
    for (int texts = 0; texts < 5; ++texts) {
      const std::string text = text_of(10);
      std::optional<std::size_t> plain;
      for (std::size_t i = 0; i < words.size() && !plain; ++i) {
        if (text.find(words[i]) != std::string::npos) plain = i;
      }
      ASSERT_EQ(search.First(text), plain) << "text " << text << ", " << words.size() << " words";
    }
  }
}

// Files x parts and long overlapping words: four times the words and texts take about four times as
// long, not sixteen.
TEST(WordSearchTest, TimeGrowsLinearlyWithTheWordsAndTexts) {
  struct Shape {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> texts;
  };
  const auto parts = [](std::size_t count) {
    Shape shape{"files x parts", {}, {}};
    for (std::size_t i = 0; i < count; ++i) {
      shape.words.push_back("part" + std::to_string(1000000 + i) + "@camera");
      shape.texts.push_back("cid:part" + std::to_string(1000000 + count - 1 - i) + "@camera");
    }
    std::sort(shape.words.begin(), shape.words.end());
    return shape;
  };
  // Runs of a's ending in a b, in texts that are one long run: every state has a long failure chain.
  const auto overlapping = [](std::size_t length) {
    Shape shape{"overlapping words", {}, {}};
    for (std::size_t n = 1; n <= 64; ++n) shape.words.push_back(std::string(length / 64 * n, 'a') + "b");
    std::sort(shape.words.begin(), shape.words.end());
    for (int i = 0; i < 8; ++i) shape.texts.push_back(std::string(length, 'a') + "b");
    return shape;
  };
  const auto run = [](const Shape& shape) {
    const std::vector<std::string_view> words(shape.words.begin(), shape.words.end());
    const WordSearch search(words);
    std::size_t found = 0;
    for (const std::string& text : shape.texts) found += search.First(text).has_value();
    return found;
  };
  for (const auto& [small, large] :
       {std::pair(parts(2000), parts(8000)), std::pair(overlapping(20000), overlapping(80000))}) {
    SCOPED_TRACE(small.name);
    ASSERT_EQ(run(small), small.texts.size());  // every text holds a word
    std::size_t found = 0;
    const testing_support::Growth growth =
        testing_support::MeasureGrowth([&] { found += run(small); }, [&] { found += run(large); });
    EXPECT_LT(growth.Ratio(), testing_support::kMaxGrowthFor4x)
        << growth.small_seconds << " s, " << growth.large_seconds << " s";
    EXPECT_GT(found, 0u);
  }
}

}  // namespace
