#pragma once
// An output stream buffer for the sweeps that run a whole program in the test's process with its
// allocations failing in turn: its room is made before the run, so that writing to it allocates
// nothing; what does not fit is refused as a failed write. Threads: one writer at a time.
#include <cstddef>
#include <streambuf>
#include <string>

namespace testing_support {

class CollectedOutput : public std::streambuf {
 public:
  CollectedOutput() { text_.reserve(std::size_t{1} << 20); }
  const std::string& Text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (text_.size() + static_cast<std::size_t>(size) > text_.capacity()) return 0;
    text_.append(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  std::string text_;
};

}  // namespace testing_support
