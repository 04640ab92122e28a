#pragma once
// Files and paths: whole-file reads and writes, exact-length reads and writes on an open descriptor,
// sub-path tests, and the places the system knows (this program's file, the common application-data
// folder, a path's mount point, its free space). Linux stands in for the platform calls
// (/proc/self/exe, statvfs, POSIX descriptors). No shared state; calls on one file are not coordinated.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace utility {

// The whole file; empty when it cannot be opened or read (or is empty).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// Creates or truncates the file and writes the data in 16 KiB pieces: 0 ok, 1 not opened, 2 short
// write, else the non-zero result of closing.
int WriteFile(const std::string& path, const void* data, std::size_t length);
// Copies source over destination unless both hold the same bytes: 0 copied or already equal, 1 source
// empty or unreadable or destination not opened, 2 short write, else the result of closing.
int CopyFileIfDifferent(const std::string& source, const std::string& destination);

// Reads or writes exactly count bytes on a descriptor: 0 ok, 1 the call failed, 2 end of file (read)
// or nothing written (write).
int ReadFully(int fd, void* buffer, std::size_t count);
int WriteFully(int fd, const void* buffer, std::size_t count);

// The running program's file.
std::string GetModulePath();
// The machine-wide application-data folder (/var/lib here); empty when it does not exist.
std::filesystem::path GetProgramDataPath();
// The mount point of the file system that holds path; empty when it cannot be found. A failing status
// of the result throws std::filesystem::filesystem_error.
std::filesystem::path GetVolumePath(const std::filesystem::path& path);
// {0, free bytes of the whole file system (not only those available to this user)} or {2, 0}.
std::pair<int, std::uint64_t> GetDiskFreeSpace(const std::string& directory);

// Lexical: path is base or lies below it (nothing needs to exist). Base first. Making the paths
// absolute may throw std::filesystem::filesystem_error.
bool IsSubPath(std::filesystem::path base, std::filesystem::path path);
// On the file system: both exist and path, links resolved, lies at or below base. Base second.
bool IsCanonicalSubPath(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace utility
