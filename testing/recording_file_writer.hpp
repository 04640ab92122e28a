#pragma once
// Writes recording files (".tvn") for tests: any number of devices, recordings, tracks and frames, plain
// or encrypted, and on request the faults a reader must survive (wrong magic, wrong check value, bad
// padding, a broken trailer, frame entries out of range, frame buffers that do not verify...).
// Optional fields left empty (nullopt) are left out of the buffers altogether.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shellext/file/model.hpp"

namespace testing_support {

struct FrameSpec {
  file::FrameList list = file::FrameList::h264_frames;  // the track's frame list that points to the frame
  std::uint64_t codecindex = 0;
  std::uint64_t time = 0;
  bool keyframe = false;                // H.264, H.265, MPEG-4
  std::vector<std::uint8_t> extradata;  // left out when empty
  std::vector<std::uint8_t> payload;
  bool omit_payload = false;
  std::vector<std::uint32_t> values;     // H.264, H.265; left out when empty
  bool flag = false;                     // H.265
  std::optional<std::uint16_t> format;   // metadata and detector kinds
  std::optional<std::uint16_t> param16;  // JPEG
  std::uint32_t param32 = 0;
  std::array<std::uint8_t, 4> param8{};  // param8a..param8d
  std::optional<std::vector<std::uint8_t>> quanttable1;
  std::optional<std::vector<std::uint8_t>> quanttable2;

  // Deliberate faults.
  std::optional<std::uint64_t> entry_offset;  // index entry's offset instead of where the buffer lies
  std::optional<std::uint64_t> entry_size;    // index entry's size instead of the buffer's length
  bool corrupt_buffer = false;                // the stored buffer's root offset points outside it
  bool omit_buffer = false;                   // nothing is stored in the region (set entry_offset/size)
};

struct CodecSpec {
  std::uint64_t id = 0;
  std::int32_t codec = 0;
  std::optional<std::string> parameters;
};

struct TrackSpec {
  std::uint64_t id = 0;
  std::optional<std::string> token;
  std::optional<std::string> description;
  std::optional<std::vector<CodecSpec>> codecindices = std::vector<CodecSpec>{};
  std::vector<FrameSpec> frames;
  // Frames made on the fly after `frames`, for large files: generate(i, frame) fills frame i (the frame
  // is reused, so it must set whatever it relies on).
  std::uint64_t generated_count = 0;
  std::function<void(std::uint64_t, FrameSpec&)> generate;
};

struct RecordingSpec {
  std::uint64_t token = 0;
  std::optional<std::string> name;
  std::optional<std::string> location;
  std::array<std::optional<std::vector<TrackSpec>>, file::kTrackListCount> tracks;  // nullopt: list left out
  std::vector<TrackSpec>& Tracks(file::TrackList list);                             // makes the list present
};

struct DeviceSpec {
  std::uint64_t token = 0;
  std::optional<std::string> name;
  std::optional<std::string> address;
  std::optional<std::string> extra;
  std::optional<std::vector<RecordingSpec>> recordings = std::vector<RecordingSpec>{};
};

struct FileSpec {
  std::optional<std::vector<DeviceSpec>> devices = std::vector<DeviceSpec>{};
  std::string passphrase;  // non-empty: the index block is encrypted with it
  std::uint64_t reserved = 0;
  std::uint64_t frame_gap = 0;  // filler bytes written before every frame buffer

  // Deliberate faults.
  std::optional<std::uint64_t> magic;                     // instead of the right magic
  std::optional<std::uint64_t> check_value;               // instead of the format's check value
  bool bad_padding = false;                               // ciphertext whose padding does not check out
  std::optional<std::vector<std::uint8_t>> index_buffer;  // instead of the index built from `devices`
  std::optional<std::vector<std::uint8_t>> plaintext;     // encrypted as the whole plaintext (check value included)
  std::optional<std::vector<std::uint8_t>> index_block;   // stored as the index block as it is
  std::optional<std::uint64_t> index_length;              // trailer value instead of the block's length
  std::uint64_t truncate = 0;                             // bytes cut off the end of the file
};

struct WrittenFrame {
  std::uint64_t payload_offset = 0;  // in the frame data region; 0 when there is no payload
  std::uint64_t payload_size = 0;
};

struct RecordingFileImage {
  std::vector<std::uint8_t> bytes;
  std::uint64_t region_size = 0;       // D
  std::uint64_t index_block_size = 0;  // N
  std::vector<WrittenFrame> frames;    // every frame in writing order (devices, recordings, lists, tracks)
};

RecordingFileImage BuildRecordingFile(const FileSpec& spec);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
RecordingFileImage WriteRecordingFile(const std::string& path, const FileSpec& spec);

// The index buffer alone (plain, as stored in a plain file) for a list of devices.
std::vector<std::uint8_t> BuildIndexBuffer(const FileSpec& spec);

}  // namespace testing_support
