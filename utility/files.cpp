/*
 * Reads and writes whole files and descriptors, and looks up paths on the local system, with
 * stdio, POSIX calls and std::filesystem. Whole files are read in 128 KiB pieces and written in 16
 * KiB pieces, and a copy is skipped when the destination already holds the same bytes. Descriptor
 * reads and writes go through one loop that retries interrupted calls. Other helpers find the
 * executable's path, the data folder, the mount point of a path, the free space of a file system,
 * and whether one path lies under another. Failures come back as small integer codes or empty
 * values.
 */
#include "utility/files.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace utility {

namespace {

// ReadWholeFile grows its vector by this much before each read.
constexpr std::size_t kReadPiece = 0x20000;
constexpr std::size_t kWritePiece = 0x4000;

// Writes in 16 KiB pieces: 0, 2 for a short piece, else the result of closing.
int WritePieces(std::FILE* file, const std::uint8_t* data, std::size_t length) {
  // fclose is called on every path, so the FILE is always released.
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(kWritePiece, length - done);
    if (std::fwrite(data + done, 1, piece, file) != piece) {
      std::fclose(file);
      return 2;
    }
    done += piece;
  }
  return std::fclose(file);
}

}  // namespace

// A missing file, a read error and an empty file all give an empty vector.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  // Unbuffered, so fread reads straight into the vector instead of through a stdio buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + kReadPiece);
    const std::size_t got = std::fread(bytes.data() + before, 1, kReadPiece, file);
    // Drops the unused tail of the piece, so bytes always holds exactly what has been read.
    bytes.resize(before + got);
    if (std::ferror(file)) {
      std::fclose(file);
      return {};
    }
    // A short read means end of file, since errors were checked above; a file that is an exact
    // multiple of 128 KiB takes one more read that returns 0.
    if (got != kReadPiece) break;
  }
  std::fclose(file);
  return bytes;
}

// Returns 1 when the file cannot be opened; otherwise the code from WritePieces, which is EOF when
// closing fails to flush.
int WriteFile(const std::string& path, const void* data, std::size_t length) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 1;
  return WritePieces(file, static_cast<const std::uint8_t*>(data), length);
}

// Returns 1 when the source is empty or unreadable and 0 when the destination already matches,
// without writing; otherwise WriteFile's code. An unreadable destination compares as empty, so it
// is rewritten.
int CopyFileIfDifferent(const std::string& source, const std::string& destination) {
  const std::vector<std::uint8_t> from = ReadWholeFile(source);
  if (from.empty()) return 1;
  if (ReadWholeFile(destination) == from) return 0;
  return WriteFile(destination, from.data(), from.size());
}

namespace {

// Moves count bytes with transfer (read or write) in pieces of at most the largest 32-bit count: 0 done,
// 1 a call failed, 2 a call moved nothing.
template <class Byte, class Transfer>
int TransferFully(Byte* bytes, std::size_t count, Transfer transfer) {
  while (count > 0) {
    // Capped at the largest 32-bit count, so 5 GiB moves in pieces of at most 4 GiB minus one
    // byte.
    const std::size_t piece = std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max());
    const ssize_t n = transfer(bytes, piece);
    // A call interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    // A read returning 0 is end of file before count bytes have come in.
    if (n == 0) return 2;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int ReadFully(int fd, void* buffer, std::size_t count) {
  return TransferFully(static_cast<std::uint8_t*>(buffer), count,
                       [fd](std::uint8_t* at, std::size_t n) { return ::read(fd, at, n); });
}

int WriteFully(int fd, const void* buffer, std::size_t count) {
  return TransferFully(static_cast<const std::uint8_t*>(buffer), count,
                       [fd](const std::uint8_t* at, std::size_t n) { return ::write(fd, at, n); });
}

// The /proc/self/exe link names the running executable; any error gives an empty string.
std::string GetModulePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// Gives /var/lib when it is a directory, and an empty path otherwise.
std::filesystem::path GetProgramDataPath() {
  const std::filesystem::path folder = "/var/lib";
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

std::filesystem::path GetVolumePath(const std::filesystem::path& path) {
  // The mount point is the highest directory above path on the same device.
  std::error_code ec;
  // lexically_normal removes "." and ".." components, so parent_path climbs real directories.
  std::filesystem::path current = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec) return {};
  struct stat st {};
  // Climbs to the nearest existing ancestor, so a path not yet created still finds its volume;
  // failing at the root gives an empty path.
  while (::stat(current.c_str(), &st) != 0) {
    if (!current.has_relative_path()) return {};
    current = current.parent_path();
  }
  const dev_t device = st.st_dev;
  // Climbs while the parent stays on the same device: for /mnt/data/x with /mnt/data mounted, /mnt
  // is on another device, so /mnt/data is returned.
  while (current.has_relative_path()) {
    struct stat parent {};
    if (::stat(current.parent_path().c_str(), &parent) != 0 || parent.st_dev != device) break;
    current = current.parent_path();
  }
  return std::filesystem::is_directory(std::filesystem::status(current)) ? current : std::filesystem::path();
}

std::pair<int, std::uint64_t> GetDiskFreeSpace(const std::string& directory) {
  struct statvfs fs {};
  // 2 when statvfs fails, with no space reported.
  if (::statvfs(directory.c_str(), &fs) != 0) return {2, 0};
  // Free blocks are multiplied by f_frsize, the unit statvfs counts them in.
  return {0, static_cast<std::uint64_t>(fs.f_bfree) * fs.f_frsize};
}

// Compares paths lexically, without resolving symlinks. A base ending in a separator has an empty
// filename, so it drops it and "/a/b/" acts as "/a/b". For example, with base /a/b the path
// /a/b/c/../d normalizes to /a/b/d and climbs to /a/b, giving true.
bool IsSubPath(std::filesystem::path base, std::filesystem::path path) {
  base = std::filesystem::absolute(base).lexically_normal();
  path = std::filesystem::absolute(path).lexically_normal();
  if (!base.has_filename()) base = base.parent_path();
  while (!path.empty()) {
    if (path == base) return true;
    // The root is its own parent, so the climb stops there.
    if (path.parent_path() == path) return false;
    path = path.parent_path();
  }
  return false;
}

// Both paths must exist, since canonical resolves symlinks and fails otherwise. Components are
// compared in turn, so /a/bc is not under /a/b.
bool IsCanonicalSubPath(const std::filesystem::path& path, const std::filesystem::path& base) {
  std::error_code ec;
  const std::filesystem::path canonical_base = std::filesystem::canonical(base, ec);
  if (ec) return false;
  const std::filesystem::path canonical_path = std::filesystem::canonical(path, ec);
  if (ec) return false;
  auto b = canonical_base.begin();
  auto p = canonical_path.begin();
  for (;; ++b, ++p) {
    if (b == canonical_base.end()) return true;
    if (p == canonical_path.end() || *p != *b) return false;
  }
}

}  // namespace utility
