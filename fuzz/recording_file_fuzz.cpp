// Fuzz target: the recording-file reader on a plain or an encrypted container.
//
// Input: byte 0 bit 0 chooses the container; the rest is a plain recording file. For the encrypted
// container the index block that the plain file's trailer points to is encrypted with a fixed pass
// phrase behind the check value (bit 1 spoils the check value), so that the fuzzer reaches the index
// and frame checks through the decryption instead of stopping at ciphertext it cannot forge. The file
// is served from memory; after a successful read the model is walked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <boost/endian/conversion.hpp>

#include "shellext/file/file_read.hpp"
#include "shellext/file/format.hpp"
#include "utility/cipher.hpp"

namespace {

constexpr const char* kPassphrase = "fuzz pass phrase";

class MemoryFile final : public file::OpenFile {
 public:
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Size(std::uint64_t& size) override {
    size = bytes_.size();
    return true;
  }
  bool Seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  bool Read(void* buffer, std::uint32_t count, std::uint32_t& done) override {
    const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    done = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, left));
    if (done > 0) std::memcpy(buffer, bytes_.data() + position_, done);
    position_ += done;
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::uint64_t position_ = 0;
};

std::vector<std::uint8_t> Encrypted(const std::uint8_t* data, std::size_t size, bool spoil_check_value) {
  std::vector<std::uint8_t> out(data, data + size);
  if (size < file::kMinFileSize) return out;
  const std::uint64_t block = boost::endian::load_little_u64(data + size - file::kTrailerSize);
  if (block > size - file::kMinFileSize) return out;
  const std::size_t block_start = size - file::kTrailerSize - block;
  static const auto key = utility::DeriveAes256Key(kPassphrase).second;
  const std::uint8_t iv[16] = {};
  std::uint8_t check[8];
  boost::endian::store_little_u64(check, file::kIndexCheckValue ^ (spoil_check_value ? 1 : 0));
  std::vector<std::uint8_t> ciphertext;
  if (utility::Aes256CbcEncrypt(key.data(), iv, check, sizeof(check), data + block_start, static_cast<int>(block),
                                nullptr, 0, ciphertext) != 0) {
    return out;
  }
  out.resize(block_start);
  boost::endian::store_little_u64(out.data(), file::kEncryptedIndexMagic);
  out.insert(out.end(), ciphertext.begin(), ciphertext.end());
  std::uint8_t trailer[8];
  boost::endian::store_little_u64(trailer, ciphertext.size());
  out.insert(out.end(), trailer, trailer + sizeof(trailer));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool encrypted = data[0] & 1;
  const std::vector<std::uint8_t> bytes =
      encrypted ? Encrypted(data + 1, size - 1, data[0] & 2) : std::vector<std::uint8_t>(data + 1, data + size);

  file::FileRead reader([&bytes](const std::string&) { return std::make_unique<MemoryFile>(bytes); });
  file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
  const int result = reader.Open(encrypted ? kPassphrase : "", "fuzz.tvn", /*checkOnly=*/false, progress).get();
  if (result != file::kReadOk) return 0;

  // The model of a file that read: every lookup and frame read must stay inside what was read.
  std::vector<std::uint8_t> frame;
  for (const auto& device : reader.devices_) {
    if (!reader.FindDevice(device.token)) std::abort();
    for (const auto& recording : device.recordings) {
      if (!reader.FindRecording(device.token, recording.token)) std::abort();
      for (const auto& track : recording.GetAllTracks()) {
        track.GetTimeRanges();
        for (const auto& header : track.frames) {
          // A frame's payload lies inside a frame buffer that was checked against the file.
          frame.resize(static_cast<std::size_t>(std::min<std::uint64_t>(header->size, 1 << 20)));
          if (reader.ReadAt(header->offset, frame.size(), frame.data()) != file::kReadAtOk) std::abort();
        }
      }
    }
  }
  reader.Close();
  return 0;
}
