#pragma once
// File access of the recording-file reader: an open file with a size, a position and reads from that
// position. The POSIX implementation stands in for the platform's file API; tests may hand the reader
// an opener of their own to make single operations fail.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace file {

class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // The file's size in bytes; false when it cannot be found out.
  virtual bool Size(std::uint64_t& size) = 0;
  // Moves the position; false when the position cannot be set.
  virtual bool Seek(std::uint64_t position) = 0;
  // Reads up to count bytes from the position and advances it by the bytes read (done). Stops early only
  // at the end of the file; false on a read error.
  virtual bool Read(void* buffer, std::uint32_t count, std::uint32_t& done) = 0;
};

// Opens an existing file for reading; null when it cannot be opened.
using FileOpener = std::function<std::unique_ptr<OpenFile>(const std::string& path)>;

// open/fstat/pread. Only regular files are opened (a directory, FIFO or device is refused without
// blocking); the file is opened read-only and never created. A file that some process has open for
// writing is refused where the kernel can tell (a read lease is granted only when nobody writes). Throws
// std::bad_alloc without memory for the open file (its reads throw it as well when their read-ahead
// window cannot be made), leaving no descriptor open.
std::unique_ptr<OpenFile> OpenPosixFile(const std::string& path);

}  // namespace file
