#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace utility {

std::string Md5Hex(const std::string& text);  // 32 lower-case hex digits
std::string Md5HexData(const void* data, std::size_t length);
std::array<std::uint8_t, 32> Sha256(const std::string& text);
std::array<std::uint8_t, 32> Sha256Data(const void* data, std::size_t length);

}  // namespace utility
