/*
 * A three-part version number, compared field by field.
 */
#pragma once
#include <compare>
#include <cstdint>
#include <string>

class VersionTriple {
 public:
  VersionTriple() = default;
  VersionTriple(std::uint32_t major, std::uint32_t minor, std::uint32_t build);

  std::string ToString() const;
  // The defaulted comparison orders by major_, then minor_, then build_, so 1.2.9 < 1.10.0.
  std::strong_ordering operator<=>(const VersionTriple&) const = default;
  bool operator==(const VersionTriple&) const = default;

  std::uint32_t major_ = 0;
  std::uint32_t minor_ = 0;
  std::uint32_t build_ = 0;
};
