#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace utility {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

std::vector<char> GenerateRandomChars(unsigned count);
std::vector<std::uint8_t> GenerateRandomBytes(unsigned count);
void FillRandomBytes(void* data, std::size_t length);
std::string GenerateRandomString(unsigned length);
std::wstring GenerateRandomWideString(unsigned length);
std::vector<float> GenerateRandomFloats(unsigned count);
std::vector<Point> GenerateRandomPoints(std::uint32_t seed, int n, int maximum);

}  // namespace utility
