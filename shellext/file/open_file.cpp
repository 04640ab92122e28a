#include "shellext/file/open_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file {
namespace {

class PosixFile final : public OpenFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool Size(std::uint64_t& size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool Seek(std::uint64_t position) override {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    position_ = position;
    return true;
  }

  bool Read(void* buffer, std::uint32_t count, std::uint32_t& done) override {
    done = 0;
    if (count == 0) return true;
    if (count > kDirectRead) return ReadDirect(static_cast<unsigned char*>(buffer), count, done);
    // Small reads (frame buffers, one after the other) are served from a read-ahead window, which
    // saves a system call per frame.
    if (position_ < window_start_ || position_ + count > window_start_ + window_.size()) {
      if (!FillWindow()) return false;
    }
    const std::uint64_t available = window_start_ + window_.size() - position_;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
    std::memcpy(buffer, window_.data() + (position_ - window_start_), n);
    done = n;
    position_ += n;
    return true;
  }

 private:
  static constexpr std::uint32_t kWindowSize = 256 * 1024;
  static constexpr std::uint32_t kDirectRead = 64 * 1024;

  // Reads from the position until count bytes are read or the file ends.
  bool PreadAll(unsigned char* out, std::uint32_t count, std::uint64_t at, std::uint32_t& done) {
    done = 0;
    while (done < count) {
      // pread moves no shared file position, so the position stays ours alone.
      const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(at + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) break;  // end of file
      done += static_cast<std::uint32_t>(n);
    }
    return true;
  }

  bool ReadDirect(unsigned char* out, std::uint32_t count, std::uint32_t& done) {
    if (!PreadAll(out, count, position_, done)) return false;
    position_ += done;
    return true;
  }

  bool FillWindow() {
    window_.resize(kWindowSize);
    std::uint32_t got = 0;
    const bool ok = PreadAll(window_.data(), kWindowSize, position_, got);
    window_.resize(ok ? got : 0);
    window_start_ = position_;
    return ok;
  }

  int fd_;
  std::uint64_t position_ = 0;
  std::vector<unsigned char> window_;
  std::uint64_t window_start_ = 0;
};

// False when some process (this one included) has the file open for writing. The platform's sharing
// modes refuse such a file; here a read lease stands in for them: the kernel grants one only while nobody
// has the file open for writing. The lease is let go at once, since holding it would make every later
// writer wait and signal this process. Where the kernel does not allow the lease at all (a file of
// another user without CAP_LEASE, a file system without leases), nothing can be told and the file counts
// as not being written.
bool NobodyWrites(int fd) {
  // A writer that opens the file in the instant the lease is held breaks it with a signal to this
  // process, SIGIO unless told otherwise, which would end it: name one that is ignored by default.
  ::fcntl(fd, F_SETSIG, SIGURG);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
  }
  return errno != EAGAIN;
}

}  // namespace

std::unique_ptr<OpenFile> OpenPosixFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; such files are refused right after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !NobodyWrites(fd)) {
    ::close(fd);
    return nullptr;
  }
  try {
    return std::make_unique<PosixFile>(fd);
  } catch (...) {
    ::close(fd);  // the reader reports the want of memory; the descriptor must not stay open
    throw;
  }
}

}  // namespace file
