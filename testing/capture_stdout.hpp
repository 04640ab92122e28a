#pragma once
#include <iostream>
#include <sstream>
#include <string>

namespace testing_support {

// Redirects a standard stream (std::cout, std::cerr) into a string for the lifetime of the object.
template <std::ostream& kStream>
class CaptureStream {
 public:
  CaptureStream() : old_(kStream.rdbuf(buffer_.rdbuf())) {}
  ~CaptureStream() { kStream.rdbuf(old_); }
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;
  std::string Text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};
using CaptureStdout = CaptureStream<std::cout>;
using CaptureStderr = CaptureStream<std::cerr>;

// Path of a fresh empty directory under the system's temporary directory, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testing_support
