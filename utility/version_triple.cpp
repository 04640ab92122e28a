/*
 * Stores the three fields and renders them as dotted decimal: 2, 10 and 7 give "2.10.7".
 */
#include "utility/version_triple.hpp"

VersionTriple::VersionTriple(std::uint32_t major, std::uint32_t minor, std::uint32_t build)
    : major_(major), minor_(minor), build_(build) {}

std::string VersionTriple::ToString() const {
  return std::to_string(major_) + '.' + std::to_string(minor_) + '.' + std::to_string(build_);
}
