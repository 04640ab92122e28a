/*
 * Turns a FileSpec into the bytes of a recording file. Writer walks devices, recordings, tracks
 * and frames, builds each frame as its own FlatBuffer and copies it into the frame data region,
 * and builds the index with one entry per frame pointing into that region. BuildRecordingFile then
 * encrypts the index when a pass phrase is set, and surrounds region and index block with a magic,
 * a reserved word and the index length, each little-endian 64-bit. Optional FileSpec fields
 * override single pieces, and RecordingFileImage reports where each payload landed.
 */
#include "testing/recording_file_writer.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <type_traits>

#include <openssl/evp.h>
#include <boost/endian/conversion.hpp>

#include "recording_file_generated.h"
#include "shellext/file/format.hpp"

namespace testing_support {

namespace schema = file::schema;
using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

std::vector<TrackSpec>& RecordingSpec::Tracks(file::TrackList list) {
  // A slot is created on first use, and BuildRecording writes a track list only for slots that
  // exist, so touching a list puts it in the index even when it stays empty.
  auto& slot = tracks[static_cast<std::size_t>(list)];
  if (!slot) slot.emplace();
  return *slot;
}

namespace {

// data points into the frame builder's own buffer and stays valid only until that builder is
// cleared for the next frame, so AddFrame copies it out at once.
struct FrameBuffer {
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t payload_position;  // within the buffer; 0 when there is no payload
};

template <class Table>
FrameBuffer BuildFrame(FlatBufferBuilder& fbb, const FrameSpec& f) {
  using Builder = typename Table::Builder;
  // Vectors are created before the table builder starts because FlatBuffers cannot create them
  // inside an open table. The requires checks compile in only the fields this frame table has.
  fbb.Clear();
  Offset<flatbuffers::Vector<std::uint8_t>> extradata, payload, q1, q2;
  Offset<flatbuffers::Vector<std::uint32_t>> values;
  if (!f.extradata.empty()) extradata = fbb.CreateVector(f.extradata);
  if constexpr (requires(Builder & b) { b.add_values(values); }) {
    if (!f.values.empty()) values = fbb.CreateVector(f.values);
  }
  if constexpr (requires(Builder & b) { b.add_quanttable1(q1); }) {
    if (f.quanttable1) q1 = fbb.CreateVector(*f.quanttable1);
    if (f.quanttable2) q2 = fbb.CreateVector(*f.quanttable2);
  }
  if (!f.omit_payload) payload = fbb.CreateVector(f.payload);

  Builder b(fbb);
  b.add_codecindex(f.codecindex);
  b.add_time(f.time);
  if (!extradata.IsNull()) b.add_extradata(extradata);
  if (!f.omit_payload) b.add_payload(payload);
  if constexpr (requires { b.add_keyframe(true); }) b.add_keyframe(f.keyframe);
  if constexpr (requires { b.add_values(values); }) {
    if (!values.IsNull()) b.add_values(values);
  }
  if constexpr (requires { b.add_flag(true); }) b.add_flag(f.flag);
  if constexpr (requires { b.add_format(std::uint16_t{}); }) {
    if (f.format) b.add_format(*f.format);
  }
  if constexpr (requires { b.add_quanttable1(q1); }) {
    if (f.param16) b.add_param16(*f.param16);
    b.add_param32(f.param32);
    b.add_param8a(f.param8[0]);
    b.add_param8b(f.param8[1]);
    b.add_param8c(f.param8[2]);
    b.add_param8d(f.param8[3]);
    if (!q1.IsNull()) b.add_quanttable1(q1);
    if (!q2.IsNull()) b.add_quanttable2(q2);
  }
  fbb.Finish(b.Finish());

  FrameBuffer out{fbb.GetBufferPointer(), fbb.GetSize(), 0};
  // Taken from the finished buffer, the position points at the payload vector's first element,
  // past its length prefix; with no payload it stays 0.
  if (const auto* p = flatbuffers::GetRoot<Table>(out.data)->payload()) {
    out.payload_position = static_cast<std::uint64_t>(p->data() - out.data);
  }
  return out;
}

FrameBuffer BuildAnyFrame(FlatBufferBuilder& fbb, const FrameSpec& f) {
  switch (f.list) {
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  case file::FrameList::frames:                                 \
    return BuildFrame<schema::Table>(fbb, f);
#include "shellext/file/frame_lists.def"
  }
  // Reached only for a list value that no row of frame_lists.def names.
  throw std::invalid_argument("unknown frame list");
}

class Writer {
 public:
  explicit Writer(const FileSpec& spec, RecordingFileImage& image) : spec_(spec), image_(image) {}

  // Lays out every frame and builds the plain index buffer.
  std::vector<std::uint8_t> Build() {
    // Only the index builder is reset here; AddFrame keeps appending to the region and to
    // image_.frames, so each call lays the frames out again, and BuildRecordingFile calls Build
    // once.
    index_.Clear();
    Offset<flatbuffers::Vector<Offset<schema::Device>>> devices;
    if (spec_.devices) {
      std::vector<Offset<schema::Device>> list;
      for (const DeviceSpec& d : *spec_.devices) list.push_back(BuildDevice(d));
      devices = index_.CreateVector(list);
    }
    schema::IndexBuilder b(index_);
    if (spec_.devices) b.add_devices(devices);
    index_.Finish(b.Finish());
    return std::vector<std::uint8_t>(index_.GetBufferPointer(), index_.GetBufferPointer() + index_.GetSize());
  }

  std::vector<std::uint8_t>& Region() { return region_; }

 private:
  Offset<flatbuffers::String> Text(const std::optional<std::string>& s) {
    return s ? index_.CreateString(*s) : Offset<flatbuffers::String>();
  }

  Offset<schema::FrameIndex> AddFrame(const FrameSpec& f) {
    const FrameBuffer buffer = BuildAnyFrame(frame_fbb_, f);
    if (f.omit_buffer) {
      image_.frames.push_back(WrittenFrame{});
      // With no buffer written, an empty WrittenFrame keeps image_.frames in step with the frames
      // in build order, and the entry takes the given offset and size or 0.
      return schema::CreateFrameIndex(index_, f.entry_offset.value_or(0), f.entry_size.value_or(0));
    }
    // Every buffer is preceded by frame_gap filler bytes, and offsets count from the region's
    // start. With a gap of 4 and buffers of 100 bytes, the first buffer lands at 4 and the second
    // at 108.
    region_.insert(region_.end(), spec_.frame_gap, 0xAB);
    const std::uint64_t at = region_.size();
    region_.insert(region_.end(), buffer.data, buffer.data + buffer.size);
    if (f.corrupt_buffer) {
      boost::endian::store_little_u64(region_.data() + at, 0xFFFFFFF0u);  // root offset far outside the buffer
    }
    WrittenFrame written;
    if (!f.omit_payload) {
      // Region-relative like the entry offset; the region itself starts 16 bytes into the file,
      // after the magic and the reserved word.
      written.payload_offset = at + buffer.payload_position;
      written.payload_size = f.payload.size();
    }
    image_.frames.push_back(written);
    // An overridden offset or size goes only into the index entry; the buffer stays where it was
    // written.
    return schema::CreateFrameIndex(index_, f.entry_offset.value_or(at), f.entry_size.value_or(buffer.size));
  }

  Offset<schema::Track> BuildTrack(const TrackSpec& t) {
    std::array<std::vector<Offset<schema::FrameIndex>>, file::kFrameListCount> entries;
    for (const FrameSpec& f : t.frames) entries[static_cast<std::size_t>(f.list)].push_back(AddFrame(f));
    // Generated frames follow the listed ones and reuse one FrameSpec. A field the callback sets
    // on one call carries over to later calls unless it sets that field again.
    FrameSpec generated;
    for (std::uint64_t i = 0; i < t.generated_count; ++i) {
      t.generate(i, generated);
      entries[static_cast<std::size_t>(generated.list)].push_back(AddFrame(generated));
    }
    std::array<Offset<flatbuffers::Vector<Offset<schema::FrameIndex>>>, file::kFrameListCount> lists;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      // Empty frame lists stay null and are left out of the track.
      if (!entries[i].empty()) lists[i] = index_.CreateVector(entries[i]);
    }
    Offset<flatbuffers::Vector<Offset<schema::CodecIndex>>> codecs;
    if (t.codecindices) {
      std::vector<Offset<schema::CodecIndex>> list;
      for (const CodecSpec& c : *t.codecindices) {
        const auto parameters = Text(c.parameters);
        list.push_back(schema::CreateCodecIndex(index_, c.id, c.codec, parameters));
      }
      codecs = index_.CreateVector(list);
    }
    const auto token = Text(t.token);
    const auto description = Text(t.description);
    schema::TrackBuilder b(index_);
    b.add_id(t.id);
    if (!token.IsNull()) b.add_token(token);
    if (!description.IsNull()) b.add_description(description);
    if (t.codecindices) b.add_codecindices(codecs);
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code)           \
  if (!lists[static_cast<std::size_t>(file::FrameList::frames)].IsNull()) \
    b.add_##frames(lists[static_cast<std::size_t>(file::FrameList::frames)]);
#include "shellext/file/frame_lists.def"
    return b.Finish();
  }

  Offset<schema::Recording> BuildRecording(const RecordingSpec& r) {
    std::array<Offset<flatbuffers::Vector<Offset<schema::Track>>>, file::kTrackListCount> lists;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (!r.tracks[i]) continue;
      std::vector<Offset<schema::Track>> tracks;
      for (const TrackSpec& t : *r.tracks[i]) tracks.push_back(BuildTrack(t));
      lists[i] = index_.CreateVector(tracks);
    }
    const auto name = Text(r.name);
    const auto location = Text(r.location);
    schema::RecordingBuilder b(index_);
    b.add_token(r.token);
    if (!name.IsNull()) b.add_name(name);
    if (!location.IsNull()) b.add_location(location);
#define TAVORIN_TRACK_LIST(list_, code)                           \
  if (r.tracks[static_cast<std::size_t>(file::TrackList::list_)]) \
    b.add_##list_(lists[static_cast<std::size_t>(file::TrackList::list_)]);
#include "shellext/file/frame_lists.def"
    return b.Finish();
  }

  Offset<schema::Device> BuildDevice(const DeviceSpec& d) {
    Offset<flatbuffers::Vector<Offset<schema::Recording>>> recordings;
    if (d.recordings) {
      std::vector<Offset<schema::Recording>> list;
      for (const RecordingSpec& r : *d.recordings) list.push_back(BuildRecording(r));
      recordings = index_.CreateVector(list);
    }
    const auto name = Text(d.name);
    const auto address = Text(d.address);
    const auto extra = Text(d.extra);
    schema::DeviceBuilder b(index_);
    b.add_token(d.token);
    if (!name.IsNull()) b.add_name(name);
    if (!address.IsNull()) b.add_address(address);
    if (!extra.IsNull()) b.add_extra(extra);
    if (d.recordings) b.add_recordings(recordings);
    return b.Finish();
  }

  const FileSpec& spec_;
  RecordingFileImage& image_;
  std::vector<std::uint8_t> region_;
  FlatBufferBuilder frame_fbb_{1024};
  FlatBufferBuilder index_{1 << 16};
};

std::vector<std::uint8_t> Encrypt(const std::string& passphrase, const std::vector<std::uint8_t>& plaintext,
                                  bool bad_padding) {
  // The key comes from EVP_BytesToKey with SHA-256, no salt and one round. The IV it derives is
  // dropped, and the fixed zero IV below is used instead.
  unsigned char key[32];
  unsigned char unused_iv[16];
  if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), nullptr,
                     reinterpret_cast<const unsigned char*>(passphrase.data()), static_cast<int>(passphrase.size()), 1,
                     key, unused_iv) != 32) {
    throw std::runtime_error("EVP_BytesToKey failed");
  }
  std::vector<std::uint8_t> input = plaintext;
  if (bad_padding) {
    // Fill up to whole blocks ending in a zero byte, which no PKCS#7 padding can end with.
    const std::size_t fill = 16 - input.size() % 16;
    // For example, 100 bytes get 12 zeros and reach 112, while 96 bytes get a whole block of 16,
    // since fill is never 0.
    input.insert(input.end(), fill, 0);
  }
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // This leaves room for the one extra block that PKCS#7 padding can add: with padding on, both
  // 100 and 96 bytes encrypt to 112.
  std::vector<std::uint8_t> out(input.size() + 16);
  int n1 = 0;
  int n2 = 0;
  const bool ok = ctx != nullptr && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, bad_padding ? 0 : 1) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n1, input.data(), static_cast<int>(input.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("AES-256-CBC encryption failed");
  out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return out;
}

void Append64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t bytes[8];
  boost::endian::store_little_u64(bytes, v);
  out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace

// Only the plain index is returned; the image and frame region built alongside it are discarded.
std::vector<std::uint8_t> BuildIndexBuffer(const FileSpec& spec) {
  RecordingFileImage image;
  Writer writer(spec, image);
  return writer.Build();
}

RecordingFileImage BuildRecordingFile(const FileSpec& spec) {
  RecordingFileImage image;
  Writer writer(spec, image);
  std::vector<std::uint8_t> index = spec.index_buffer ? *spec.index_buffer : writer.Build();
  // With a given index buffer the conditional above skips Build, so it runs here, once, to fill
  // the region and image.frames.
  if (spec.index_buffer) writer.Build();  // still lays out the frames

  std::vector<std::uint8_t> block;
  // By priority, the index block is index_block as given, else the plain index when no pass phrase
  // is set, else the encryption of either plaintext or the check value followed by the index.
  if (spec.index_block) {
    block = *spec.index_block;
  } else if (spec.passphrase.empty()) {
    block = std::move(index);
  } else {
    std::vector<std::uint8_t> plaintext;
    if (spec.plaintext) {
      plaintext = *spec.plaintext;
    } else {
      Append64(plaintext, spec.check_value.value_or(file::kIndexCheckValue));
      plaintext.insert(plaintext.end(), index.begin(), index.end());
    }
    block = Encrypt(spec.passphrase, plaintext, spec.bad_padding);
  }

  const std::vector<std::uint8_t>& region = writer.Region();
  std::vector<std::uint8_t>& out = image.bytes;
  // The file is magic, reserved word, region, index block and index length: a 3000-byte region and
  // a 500-byte block make 8 + 8 + 3000 + 500 + 8 = 3524 bytes.
  out.reserve(file::kMinFileSize + region.size() + block.size());
  Append64(out, spec.magic.value_or(spec.passphrase.empty() ? file::kPlainIndexMagic : file::kEncryptedIndexMagic));
  Append64(out, spec.reserved);
  out.insert(out.end(), region.begin(), region.end());
  out.insert(out.end(), block.begin(), block.end());
  Append64(out, spec.index_length.value_or(block.size()));
  // Trailing bytes are cut after the length is written, at most the whole file, so a truncate
  // larger than the file leaves it empty. The sizes recorded below are those before cutting.
  out.resize(out.size() - std::min<std::size_t>(out.size(), spec.truncate));
  image.region_size = region.size();
  image.index_block_size = block.size();
  return image;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream failed, so both end in this exception. The file may
  // already have been created or emptied by then.
  if (!out) throw std::runtime_error("cannot write " + path);
}

RecordingFileImage WriteRecordingFile(const std::string& path, const FileSpec& spec) {
  // The image, with each frame's payload offset and size, is returned as well as written.
  RecordingFileImage image = BuildRecordingFile(spec);
  WriteBytes(path, image.bytes);
  return image;
}

}  // namespace testing_support
