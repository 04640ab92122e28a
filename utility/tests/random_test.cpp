#include "utility/random.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <functional>
#include <set>
#include <string>

#include "testing/failing_new.hpp"
#include "testing/failing_random.hpp"

namespace {

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

TEST(GenerateRandomString, UsesOnlyTheAlphabetAndTheRequestedLength) {
  EXPECT_TRUE(utility::GenerateRandomString(0).empty());
  const std::string text = utility::GenerateRandomString(4000);
  ASSERT_EQ(text.size(), 4000u);
  for (const char c : text) ASSERT_NE(kAlphabet.find(c), std::string::npos) << c;
  EXPECT_NE(utility::GenerateRandomString(32), utility::GenerateRandomString(32));

  const std::wstring wide = utility::GenerateRandomWideString(500);
  ASSERT_EQ(wide.size(), 500u);
  for (const wchar_t c : wide) {
    ASSERT_TRUE(c < 128 && kAlphabet.find(static_cast<char>(c)) != std::string::npos);
  }
  EXPECT_TRUE(utility::GenerateRandomWideString(0).empty());
}

// The mapping from random bytes onto 62 characters must not favour any of them. With 248,000 draws every
// character is expected 4000 times (standard deviation about 63); a plain `byte % 62` would draw the first
// eight characters about 4840 times and the others about 3880 times. The bounds sit more than 6 standard
// deviations from a fair draw, so they catch the bias and never fail by chance.
TEST(GenerateRandomString, DrawsEveryCharacterEquallyOften) {
  std::array<int, 128> counts{};
  const std::string text = utility::GenerateRandomString(248000);
  for (const char c : text) ++counts[static_cast<unsigned char>(c)];
  for (const char c : kAlphabet) {
    EXPECT_GT(counts[static_cast<unsigned char>(c)], 3600) << c;
    EXPECT_LT(counts[static_cast<unsigned char>(c)], 4400) << c;
  }
}

TEST(RandomBytes, FillTheRequestedLength) {
  EXPECT_TRUE(utility::GenerateRandomBytes(0).empty());
  EXPECT_TRUE(utility::GenerateRandomChars(0).empty());
  const auto bytes = utility::GenerateRandomBytes(4096);
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_GT(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 200u);
  const auto chars = utility::GenerateRandomChars(4096);
  ASSERT_EQ(chars.size(), 4096u);
  EXPECT_TRUE(std::any_of(chars.begin(), chars.end(), [](char c) { return static_cast<signed char>(c) < 0; }));

  // Exactly the requested bytes are written: 64 between two guard bytes, none for a length of 0, and
  // nothing (no crash) for a null buffer.
  std::array<std::uint8_t, 66> guarded{};
  utility::FillRandomBytes(guarded.data() + 1, 64);
  EXPECT_EQ(guarded.front(), 0);
  EXPECT_EQ(guarded.back(), 0);
  EXPECT_GT(std::set<std::uint8_t>(guarded.begin() + 1, guarded.end() - 1).size(), 16u);
  std::array<std::uint8_t, 64> untouched{};
  utility::FillRandomBytes(untouched.data(), 0);
  EXPECT_EQ(untouched, (std::array<std::uint8_t, 64>{}));
  utility::FillRandomBytes(nullptr, 10);
}

// A generator that gives no bytes makes each of the five fail with OpenSSL's reason, and leaves no error
// queued for the thread's next OpenSSL call (a TLS read would take it for its own). Without a queued
// error, or without memory for the text, the failure still comes, with a fixed text.
TEST(RandomUnavailable, EveryGeneratorOfSecretsTellsTheFailure) {
  testing_support::FailingRandom failing;
  std::array<unsigned char, 16> buffer{};
  const std::function<void()> generators[] = {
      [] { utility::GenerateRandomChars(8); },
      [] { utility::GenerateRandomBytes(8); },
      [&] { utility::FillRandomBytes(buffer.data(), buffer.size()); },
      [] { utility::GenerateRandomString(32); },
      [] { utility::GenerateRandomWideString(32); },
  };
  const auto failure = [](const std::function<void()>& generate) -> std::string {
    try {
      generate();
    } catch (const utility::RandomUnavailable& e) {
      EXPECT_EQ(ERR_peek_error(), 0u);
      return e.what();
    }
    return "no failure";
  };
  failing.Fail();
  for (const auto& generate : generators) {
    EXPECT_EQ(failure(generate), "No random bytes: EVP_RAND_CTX_new: malloc failure");
  }
  utility::FillRandomBytes(nullptr, 10);  // asks for nothing

  failing.Fail(false);
  EXPECT_EQ(failure(generators[0]), "No random bytes: OpenSSL's generator gave no reason");

  failing.Fail();
  failing_new::Armed armed;
  failing_new::FailNth(1);  // the exception's text: filling the buffer allocates nothing before it
  EXPECT_EQ(failure(generators[2]), "No random bytes: no memory for OpenSSL's reason");
  EXPECT_TRUE(failing_new::Failed());
  failing_new::FailNth(0);
}

TEST(GenerateRandomFloats, StayWithinTheFloatRange) {
  const auto values = utility::GenerateRandomFloats(1000);
  ASSERT_EQ(values.size(), 1000u);
  for (const float f : values) {
    ASSERT_GE(f, FLT_MIN);
    ASSERT_LE(f, FLT_MAX);
  }
  EXPECT_TRUE(utility::GenerateRandomFloats(0).empty());
}

TEST(GenerateRandomPoints, IsReproducibleAndBounded) {
  EXPECT_TRUE(utility::GenerateRandomPoints(1, 0, 100).empty());
  EXPECT_TRUE(utility::GenerateRandomPoints(1, -3, 100).empty());
  EXPECT_TRUE(utility::GenerateRandomPoints(1, 5, -1).empty());
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    const auto points = utility::GenerateRandomPoints(seed, 5, 100);
    ASSERT_GE(points.size(), 5u);
    ASSERT_LE(points.size(), 10u);
    for (const auto& p : points) {
      ASSERT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100);
    }
    EXPECT_EQ(points, utility::GenerateRandomPoints(seed, 5, 100));
  }
  const auto zero = utility::GenerateRandomPoints(9, 3, 0);
  EXPECT_TRUE(std::all_of(zero.begin(), zero.end(), [](const utility::Point& p) { return p.x == 0 && p.y == 0; }));
}

}  // namespace
