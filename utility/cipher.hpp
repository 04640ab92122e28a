#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace utility {

using Aes256Key = std::array<std::uint8_t, 32>;

// {0, key} on success, {1, 32 zero bytes} on failure: the key is not to be used unless the first is 0.
[[nodiscard]] std::pair<std::int32_t, Aes256Key> DeriveAes256Key(const std::string& pass_phrase);

int Aes256CbcDecrypt(const std::uint8_t* key, const std::uint8_t* iv, const void* data, int length,
                     std::vector<std::uint8_t>& out);
int Aes256CbcEncrypt(const std::uint8_t* key, const std::uint8_t* iv, const void* part1, int length1, const void* part2,
                     int length2, const void* part3, int length3, std::vector<std::uint8_t>& out);

[[noreturn]] void OpenSslFatal();

}  // namespace utility
