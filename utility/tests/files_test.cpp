/*
 * Exercises the file helpers on a temporary directory: whole-file reads and writes, copying only
 * when contents differ, exact reads and writes on a raw descriptor, lexical and canonical sub-path
 * checks, and queries of module path, volume and free space. In every case shown the helpers
 * return 0 for success and a non-zero code otherwise.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/capture_stdout.hpp"
#include "utility/files.hpp"

namespace {

using utility::CopyFileIfDifferent;
using utility::ReadWholeFile;
namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Multiplying by 7 and wrapping at 256 makes neighbouring bytes differ, so a shifted or repeated
  // piece shows in the comparison.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(Files, WholeFilesRoundTripAcrossTheReadPieceSize) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/f";
  EXPECT_TRUE(ReadWholeFile(dir.Path() + "/missing").empty());
  // Zero, one, and either side of 0x20000 cover an empty file, one byte, and a file ending exactly
  // at or one byte past that size.
  for (const std::size_t n :
       {std::size_t{0}, std::size_t{1}, std::size_t{0x20000}, std::size_t{0x20001}, std::size_t{40000}}) {
    const auto bytes = Bytes(n);
    ASSERT_EQ(utility::WriteFile(path, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(fs::file_size(path), n);
    EXPECT_EQ(ReadWholeFile(path), bytes) << n;
  }
  // A directory that does not exist gives 1; the missing directories are not created.
  EXPECT_EQ(utility::WriteFile(dir.Path() + "/no/such/dir/f", "x", 1), 1);
}

TEST(Files, CopyIfDifferentWritesOnlyWhatDiffers) {
  testing_support::TempDir dir;
  const std::string source = dir.Path() + "/source";
  const std::string destination = dir.Path() + "/destination";
  utility::WriteFile(source, "", 0);
  // An empty source counts as a failure and leaves no destination behind.
  EXPECT_EQ(CopyFileIfDifferent(source, destination), 1);  // empty source
  EXPECT_FALSE(fs::exists(destination));
  const auto bytes = Bytes(1000);
  utility::WriteFile(source, bytes.data(), bytes.size());
  EXPECT_EQ(CopyFileIfDifferent(source, destination), 0);  // created
  EXPECT_EQ(ReadWholeFile(destination), bytes);
  // Equal contents: the destination is not opened for writing (a read-only one stays untouched).
  fs::permissions(destination, fs::perms::owner_read);
  const auto before = fs::last_write_time(destination);
  EXPECT_EQ(CopyFileIfDifferent(source, destination), 0);
  EXPECT_EQ(fs::last_write_time(destination), before);
}

TEST(Files, ExactReadsAndWritesOnADescriptor) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/f";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const auto bytes = Bytes(100);
  EXPECT_EQ(utility::WriteFully(fd, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(utility::WriteFully(fd, bytes.data(), 0), 0);
  std::vector<std::uint8_t> back(20);
  ::lseek(fd, 90, SEEK_SET);
  // From offset 90 only 10 of the 100 bytes remain, so the request for 20 falls short and returns
  // 2.
  EXPECT_EQ(utility::ReadFully(fd, back.data(), 20), 2);  // 10 bytes before the end
  ::lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(utility::ReadFully(fd, back.data(), 20), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin()));
  ::close(fd);
  // The closed descriptor makes both calls return 1.
  EXPECT_EQ(utility::ReadFully(fd, back.data(), 1), 1);
  EXPECT_EQ(utility::WriteFully(fd, back.data(), 1), 1);
}

TEST(Files, SubPaths) {
  struct Case {
    const char* base;
    const char* path;
    bool sub;
  };
  // IsSubPath compares text: /database shares a prefix with /data/ but is not under it, a ..
  // component is refused, and a path counts as under itself.
  for (const Case& c : std::vector<Case>{{"/data/", "/data/x/y.txt", true},
                                         {"/data/", "/database", false},
                                         {"/data", "/data", true},
                                         {"/data/", "/data/../etc", false},
                                         {"/", "/anything", true}}) {
    EXPECT_EQ(utility::IsSubPath(c.base, c.path), c.sub) << c.base << " " << c.path;
  }
  testing_support::TempDir dir;
  fs::create_directories(dir.Path() + "/a/b");
  fs::create_symlink(dir.Path() + "/a/b", dir.Path() + "/link");
  // Here the first argument is the path checked and the second the base: the link resolves to a/b,
  // which lies under a, while a is not under a/b and a missing path fails.
  EXPECT_TRUE(utility::IsCanonicalSubPath(dir.Path() + "/a", dir.Path() + "/a"));
  EXPECT_TRUE(utility::IsCanonicalSubPath(dir.Path() + "/link", dir.Path() + "/a"));  // links resolved
  EXPECT_FALSE(utility::IsCanonicalSubPath(dir.Path() + "/a", dir.Path() + "/a/b"));
  EXPECT_FALSE(utility::IsCanonicalSubPath(dir.Path() + "/a", dir.Path() + "/missing"));
}

TEST(Files, PlacesTheSystemKnows) {
  EXPECT_EQ(fs::path(utility::GetModulePath()).filename(), "utility_tests");
  // /proc/self lies on the proc mount, so its volume is /proc.
  EXPECT_EQ(utility::GetVolumePath("/proc/self"), fs::path("/proc"));
  const fs::path volume = utility::GetVolumePath(fs::temp_directory_path());
  EXPECT_TRUE(fs::is_directory(volume));
  EXPECT_TRUE(utility::IsSubPath(volume, fs::temp_directory_path()));
  const auto [code, free_bytes] = utility::GetDiskFreeSpace(fs::temp_directory_path().string());
  EXPECT_EQ(code, 0);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(utility::GetDiskFreeSpace("/no/such/dir"), std::make_pair(2, std::uint64_t{0}));
}

}  // namespace
