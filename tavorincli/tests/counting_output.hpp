#pragma once
// An output for tavorincli's listings that keeps nothing of them: it counts the bytes and copies them
// through a small buffer, so that writing costs what writing to a file would, in proportion to the
// bytes, while memory stays flat. For the size tests and the printing fuzz target; one thread at a time.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <streambuf>

namespace cli_test {

class CountingOutput : public std::streambuf {
 public:
  std::size_t Bytes() const { return bytes_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    for (std::streamsize at = 0; at < size;) {
      const auto piece = std::min<std::streamsize>(size - at, static_cast<std::streamsize>(buffer_.size()));
      std::memcpy(buffer_.data(), data + at, static_cast<std::size_t>(piece));
      at += piece;
    }
    bytes_ += static_cast<std::size_t>(size);
    return size;
  }

 private:
  std::array<char, 64 * 1024> buffer_{};
  std::size_t bytes_ = 0;
};

}  // namespace cli_test
