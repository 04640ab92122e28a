#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace utility {

std::string Base64Encode(const std::string& data);
std::string Base64EncodeData(const void* data, int length);
std::vector<std::uint8_t> Base64Decode(std::string text);
bool IsBase64Char(char c);
std::vector<std::uint8_t> HexToBytes(const std::string& text);
std::string UrlEncode(const std::string& text);
const std::string& BoolToString(bool value);
bool ParseBool(const std::string& text);

}  // namespace utility

// Replaces the five XML special characters by their entities.
std::string XmlEscape(const std::string& text);
