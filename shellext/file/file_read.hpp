#pragma once
// file::FileRead reads one recording file on a thread of its own: it checks the header and trailer,
// decrypts the index block when needed, verifies the index and every frame buffer it points to, and
// builds the model of devices, recordings, tracks, codec indices and frame headers. The result arrives
// through a future: 0 for success, otherwise the code of the first failure (ReadResult).
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "shellext/file/model.hpp"
#include "shellext/file/open_file.hpp"

namespace file {

enum ReadResult : int {
  kReadOk = 0,
  kOpenFailed = 1,
  kSizeFailed = 2,
  kFileTooShort = 5,
  kSeekStartFailed = 6,
  kReadMagicFailed = 7,
  kPassphraseMissing = 10,
  kKeyDerivationFailed = 11,
  kUnknownMagic = 12,
  kReadReservedFailed = 13,
  kSeekIndexLengthFailed = 14,
  kReadIndexLengthFailed = 15,
  kIndexLengthTooLarge = 19,
  kSeekIndexFailed = 20,
  kReadIndexFailed = 22,
  kEncryptedIndexTooShort = 24,
  kPlaintextTooShort = 25,
  kDecryptFailed = 26,  // also a check value that differs: wrong pass phrase
  kIndexVerifyFailed = 27,
  kNoRootTable = 28,
  kNoDevices = 29,
  kDuplicateDevice = 30,
  kNoRecordings = 31,
  kDuplicateRecording = 32,
  kCancelled = 999,
};

// Codes of the model walk, per track list and per frame list.
int DuplicateTrackCode(TrackList list);
inline int MissingCodecIndicesCode(TrackList list) { return DuplicateTrackCode(list) + 1; }
inline int DuplicateCodecIndexCode(TrackList list) { return DuplicateTrackCode(list) + 2; }
int FrameOutOfRangeCode(FrameList list);
inline int FrameReadFailedCode(FrameList list) { return FrameOutOfRangeCode(list) + 1; }
inline int FrameVerifyFailedCode(FrameList list) { return FrameOutOfRangeCode(list) + 2; }

// Results of FileRead::ReadAt.
enum ReadAtResult : int { kReadAtOk = 0, kReadAtOutOfRange = 1, kReadAtSeekFailed = 2, kReadAtReadFailed = 3 };

using Progress = std::shared_ptr<std::atomic<float>>;

// Large reads (the index block, a frame buffer) go in pieces of this size; a cancellation is seen between
// two pieces.
inline constexpr std::uint64_t kReadPieceSize = std::uint64_t{4} << 20;

class FileRead {
 public:
  FileRead();
  // Reads through the given opener instead of the POSIX file API.
  explicit FileRead(FileOpener opener);
  ~FileRead();
  FileRead(const FileRead&) = delete;
  FileRead& operator=(const FileRead&) = delete;

  // Closes first, then starts reading on a new thread. progress goes from 0 to 1 while the frames are
  // walked (1 at once for checkOnly, which stops after the index block was read and decrypted). The
  // future holds std::bad_alloc instead of a code when memory ran out while reading.
  // Throws std::system_error when no thread can be started and std::bad_alloc when the memory to start
  // one is missing; nothing is left running then.
  std::future<int> Open(const std::string& passphrase, const std::string& path, bool checkOnly, Progress& progress);

  // Stops a running read at its next frame entry or read piece, waits for the thread, closes the file and
  // empties the model. Must not be called from the reader's own thread.
  void Close();

  // True when the file is at least 24 bytes long and starts with the encrypted-index magic.
  static bool IsEncrypted(const std::string& path);

  // Reads count bytes at position offset of the frame data region (file offset + 16). ReadAtResult.
  int ReadAt(std::uint64_t offset, std::uint64_t count, void* buffer);

  std::optional<DEVICE> FindDevice(std::uint64_t token) const;
  std::optional<RECORDING> FindRecording(std::uint64_t device_token, std::uint64_t recording_token) const;

  // Path given to the last Open; empty after Close.
  const std::string& Path() const { return path_; }

 private:
  friend struct FileReadTestAccess;  // lets tests observe the running flag
  struct ThreadArgs;
  static void RunInit(std::unique_ptr<ThreadArgs> args) noexcept;
  void Init(ThreadArgs& args) noexcept;
  int ReadContainer(ThreadArgs& args, std::vector<std::uint8_t>& block, std::size_t& index_start,
                    std::uint64_t& index_block_size);
  int BuildModel(ThreadArgs& args, const std::uint8_t* index, std::size_t index_size, std::uint64_t index_block_size);

  FileOpener opener_;
  std::string passphrase_;
  std::string path_;
  std::unique_ptr<OpenFile> file_;
  std::uint64_t size_ = 0;

 public:
  // The model; read it only once the future of Open is ready (and gave 0).
  DeviceSet devices_;

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace file
