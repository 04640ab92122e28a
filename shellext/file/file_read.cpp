#include "shellext/file/file_read.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <openssl/crypto.h>
#include <boost/endian/conversion.hpp>

#include "recording_file_generated.h"
#include "shellext/file/format.hpp"
#include "utility/cipher.hpp"
#include "utility/flatbuffers_access.hpp"
#include "utility/openssl_setup.hpp"
#include "utility/thread_name.hpp"

namespace file {

int DuplicateTrackCode(TrackList list) {
  switch (list) {
#define TAVORIN_TRACK_LIST(tracks, code) \
  case TrackList::tracks:                \
    return code;
#include "shellext/file/frame_lists.def"
  }
  return 0;
}

int FrameOutOfRangeCode(FrameList list) {
  switch (list) {
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  case FrameList::frames:                                       \
    return code;
#include "shellext/file/frame_lists.def"
  }
  return 0;
}

namespace {

// The codes follow one another: each list's first code comes right after the last code of the list
// before it, from 33 up to 89.
constexpr bool CodesChain() {
  int next = kDuplicateRecording + 1;
  bool ok = true;
#define TAVORIN_TRACK_LIST(tracks, code) \
  ok = ok && (code) == next;             \
  next = (code) + 3;
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  ok = ok && (code) == next;                                    \
  next = (code) + 3;
#include "shellext/file/frame_lists.def"
  return ok && next == 90;
}
static_assert(CodesChain(), "result codes of the model walk must follow one another up to 89");

using FrameEntries = flatbuffers::Vector<flatbuffers::Offset<schema::FrameIndex>>;
using Bytes = flatbuffers::Vector<std::uint8_t>;

// A quantisation table is taken only when it holds exactly 64 bytes; anything else reads as zeros.
QuantTable CopyQuantTable(const Bytes* bytes) {
  QuantTable table{};
  if (bytes != nullptr && bytes->size() == table.size()) std::copy(bytes->begin(), bytes->end(), table.begin());
  return table;
}

const std::vector<std::uint8_t> kNoBytes;
const std::vector<std::uint32_t> kNoValues;

template <class Vector, class Source>
void Fill(Vector& target, const Source* source) {
  if (source != nullptr && source->size() != 0) target.assign(source->begin(), source->end());
}

// Makes the frame header of Header from a verified frame table. offset and size locate the payload.
// One allocation per header (make_shared puts object and count together); the vectors are filled in
// place once the header exists, straight from the buffer, so a non-empty one costs one more. (Headers
// from a pool that they keep alive measured slower: every header then copies the pool's shared count.)
template <class Header, class Table>
std::shared_ptr<FRAMEHEADER> MakeHeader(const Table& t, std::uint64_t offset, std::uint64_t size) {
  std::shared_ptr<Header> header;
  if constexpr (std::is_same_v<Header, H264FRAMEHEADER>) {
    header = std::make_shared<Header>(t.codecindex(), offset, size, t.keyframe(), t.time(), kNoBytes, kNoValues);
    Fill(header->values, t.values());
  } else if constexpr (std::is_same_v<Header, H265FRAMEHEADER>) {
    header =
        std::make_shared<Header>(t.codecindex(), offset, size, t.keyframe(), t.time(), kNoBytes, t.flag(), kNoValues);
    Fill(header->values, t.values());
  } else if constexpr (std::is_same_v<Header, MPEG4FRAMEHEADER>) {
    header = std::make_shared<Header>(t.codecindex(), offset, size, t.keyframe(), t.time(), kNoBytes);
  } else if constexpr (std::is_same_v<Header, JPEGFRAMEHEADER>) {
    header = std::make_shared<Header>(t.codecindex(), offset, size, t.time(), kNoBytes, t.param16(), t.param32(),
                                      t.param8a(), t.param8b(), t.param8c(), t.param8d(),
                                      CopyQuantTable(t.quanttable1()), CopyQuantTable(t.quanttable2()));
  } else if constexpr (requires { t.format(); }) {
    header = std::make_shared<Header>(t.codecindex(), offset, size, t.time(), t.format(), kNoBytes);
  } else {
    header = std::make_shared<Header>(t.codecindex(), offset, size, t.time(), kNoBytes);
  }
  Fill(header->extradata, t.extradata());
  return header;
}

template <class Set, class Key>
bool ContainsKey(const Set& set, Key key, Key Set::value_type::*member) {
  const auto it = std::lower_bound(set.begin(), set.end(), key,
                                   [member](const auto& element, Key k) { return element.*member < k; });
  return it != set.end() && (*it).*member == key;
}

std::uint64_t EntryCount(const FrameEntries* entries) { return entries == nullptr ? 0 : entries->size(); }

// Number of frame entries that the walk visits in one track of a list.
std::uint64_t FramesRead(TrackList list, const schema::Track& track) {
  std::uint64_t n = 0;
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  if (list == TrackList::tracks) n += EntryCount(track.frames());
#include "shellext/file/frame_lists.def"
  return n;
}

const flatbuffers::Vector<flatbuffers::Offset<schema::Track>>* TracksOf(const schema::Recording& recording,
                                                                        TrackList list) {
  switch (list) {
#define TAVORIN_TRACK_LIST(tracks, code) \
  case TrackList::tracks:                \
    return recording.tracks();
#include "shellext/file/frame_lists.def"
  }
  return nullptr;
}

}  // namespace

struct FileRead::ThreadArgs {
  FileRead* reader;
  std::shared_ptr<std::promise<int>> promise;
  std::string path;
  bool check_only;
  Progress progress;
};

namespace {

// A frame buffer as one frame list names it. The same bytes verify differently as another list's table.
struct FrameRegion {
  std::uint64_t offset;
  std::uint64_t size;
  FrameList list;
  friend bool operator==(const FrameRegion&, const FrameRegion&) = default;
};

struct FrameRegionHash {
  std::size_t operator()(const FrameRegion& r) const noexcept {
    std::size_t h = std::hash<std::uint64_t>()(r.offset);
    h ^= std::hash<std::uint64_t>()(r.size) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h ^ (static_cast<std::size_t>(r.list) << 1);
  }
};

// Frames of at least this size are remembered once read and verified, so that index entries naming the
// same buffer again cost nothing more. A smaller buffer is read again for each entry: the bytes read
// for it stay a fixed multiple of the entry's own bytes in the index, and the frames of a usual file
// (audio frames of a few hundred bytes) add nothing to the remembered set.
constexpr std::uint64_t kRememberedFrameSize = 4096;

// Index entries that name distinct but overlapping large buffers (one offset with many sizes, each
// verifying because a buffer may carry trailing bytes) are not caught by the remembered set. In a sound
// file the buffers of one frame list do not overlap, so all of them together are at most the frame
// region once per list; a file that makes the walk read more than that fails with the list's read error,
// which keeps the reading work a fixed multiple of the file's bytes.
std::uint64_t LargeReadBudget(std::uint64_t region) {
  constexpr std::uint64_t kLists = kFrameListCount;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return region > kMax / kLists ? kMax : region * kLists;
}

// State of one model walk.
struct Walk {
  FileRead& reader;
  std::atomic<bool>& running;
  std::atomic<float>& progress;
  std::uint64_t total = 0;             // T: entries the walk visits
  std::uint64_t visited = 0;           // i
  std::uint64_t region = 0;            // D: length of the frame data region
  std::uint64_t large_reads_left = 0;  // bytes of large buffers the walk may still read
  std::vector<std::uint8_t> buffer;    // reused for every frame; only its capacity grows
  // Large frame buffers already read and verified, with the header made from them (null: no payload).
  std::unordered_map<FrameRegion, std::shared_ptr<FRAMEHEADER>, FrameRegionHash> remembered;

  // Reads the frame buffer in pieces, so that a cancellation is seen between them. ReadAtResult, or
  // kCancelled.
  int ReadBuffer(std::uint64_t offset, std::uint64_t size) {
    buffer.clear();  // nothing to keep: a growth need not copy the old contents
    try {
      buffer.reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return kReadAtReadFailed;
    }
    for (std::uint64_t done = 0; done < size;) {
      if (done != 0 && !running.load()) return kCancelled;
      const std::uint64_t piece = std::min(size - done, kReadPieceSize);
      buffer.resize(static_cast<std::size_t>(done + piece));  // within the capacity: no allocation
      if (const int r = reader.ReadAt(offset + done, piece, buffer.data() + done); r != kReadAtOk) return r;
      done += piece;
    }
    return kReadAtOk;
  }

  template <class Table, class Header>
  int ReadFrames(const FrameEntries* entries, FrameList list, int code, FrameHeaders& frames) {
    if (entries == nullptr) return kReadOk;
    for (const schema::FrameIndex* entry : *entries) {
      ++visited;
      progress.store(static_cast<float>(visited) / static_cast<float>(total));
      if (!running.load()) return kCancelled;
      const std::uint64_t offset = entry->offset();
      const std::uint64_t size = entry->size();
      if (!FrameEntryInRegion(offset, size, region)) return code;
      const FrameRegion key{offset, size, list};
      const bool remember = size >= kRememberedFrameSize;
      if (remember) {
        if (const auto it = remembered.find(key); it != remembered.end()) {
          if (it->second) frames.push_back(it->second);
          continue;
        }
      }
      if (remember) {
        if (size > large_reads_left) return code + 1;
        large_reads_left -= size;
      }
      if (const int r = ReadBuffer(offset, size); r != kReadAtOk) return r == kCancelled ? kCancelled : code + 1;
      if (!VerifyFrameBuffer<Table>(buffer.data(), buffer.size())) return code + 2;
      const Table* table = flatbuffers::GetRoot<Table>(buffer.data());
      std::shared_ptr<FRAMEHEADER> header;
      if (table != nullptr && table->payload() != nullptr) {
        const Bytes* payload = table->payload();
        const auto position = static_cast<std::uint64_t>(payload->data() - buffer.data());
        header = MakeHeader<Header>(*table, offset + position, payload->size());
        frames.push_back(header);
      }
      if (remember) {
        try {
          remembered.emplace(key, std::move(header));
        } catch (const std::bad_alloc&) {
          // Not remembered: a later entry naming this buffer reads it again.
        }
      }
    }
    return kReadOk;
  }

  int ReadTrack(TrackList list, const schema::Track& track, FrameHeaders& frames) {
#define TAVORIN_FRAME_LIST(tracks, frames_, Table, Header, code)                                            \
  if (list == TrackList::tracks) {                                                                          \
    if (const int r = ReadFrames<schema::Table, Header>(track.frames_(), FrameList::frames_, code, frames); \
        r != kReadOk) {                                                                                     \
      return r;                                                                                             \
    }                                                                                                       \
  }
#include "shellext/file/frame_lists.def"
    return kReadOk;
  }

  int ReadTrackList(TrackList list, const schema::Recording& recording, TrackSet& out) {
    const auto* tracks = TracksOf(recording, list);
    if (tracks == nullptr) return kReadOk;
    const int code = DuplicateTrackCode(list);
    for (const schema::Track* track : *tracks) {
      if (ContainsKey(out, track->id(), &TRACK::id)) return code;
      const auto* indices = track->codecindices();
      if (indices == nullptr) return code + 1;
      CodecIndexSet codecs;
      for (const schema::CodecIndex* index : *indices) {
        if (ContainsKey(codecs, index->id(), &CODECINDEX::id)) return code + 2;
        codecs.insert(CODECINDEX(index->id(), index->codec(), utility::Text(index->parameters())));
      }
      FrameHeaders frames;
      frames.reserve(static_cast<std::size_t>(FramesRead(list, *track)));
      if (const int r = ReadTrack(list, *track, frames); r != kReadOk) return r;
      // Recorders write frames in time order, so the sort is usually nothing to do: check first.
      const auto by_time = [](const auto& a, const auto& b) { return a->time < b->time; };
      if (!std::is_sorted(frames.begin(), frames.end(), by_time)) {
        std::stable_sort(frames.begin(), frames.end(), by_time);
      }
      TRACK model(track->id(), utility::Text(track->description()), utility::Text(track->token()), {},
                  std::move(frames));
      model.codecindices = std::move(codecs);
      out.insert(std::move(model));
    }
    return kReadOk;
  }
};

}  // namespace

FileRead::FileRead() : FileRead(OpenPosixFile) {}

FileRead::FileRead(FileOpener opener) : opener_(std::move(opener)) {}

FileRead::~FileRead() { Close(); }

std::future<int> FileRead::Open(const std::string& passphrase, const std::string& path, bool checkOnly,
                                Progress& progress) {
  // path may be this reader's own Path(), which Close empties: take the copy first.
  std::string new_path = path;
  Close();
  passphrase_ = passphrase;
  path_ = std::move(new_path);
  // A caller without a progress value still gets one the thread can write to.
  Progress shared = progress ? progress : std::make_shared<std::atomic<float>>(0.0f);
  shared->store(0.0f);
  // Open keeps a reference to the promise of its own until the thread has started. A thread that cannot
  // start destroys its arguments (and their reference) inside std::thread; were that the last one, the
  // promise would go unsatisfied while the future waits, and storing its broken_promise needs memory that
  // may be what is missing (std::terminate in a destructor). Here the future goes first instead, and a
  // promise without a future is dropped without a word.
  auto promise = std::make_shared<std::promise<int>>();
  std::future<int> future = promise->get_future();
  auto args = std::make_unique<ThreadArgs>(ThreadArgs{this, promise, path_, checkOnly, std::move(shared)});
  // Set only now that nothing but the thread itself can fail: a reader without a thread is not running.
  running_.store(true);
  try {
    thread_ = std::thread(&FileRead::RunInit, std::move(args));
  } catch (...) {
    running_.store(false);
    future = std::future<int>();
    throw;
  }
  return future;
}

void FileRead::Close() {
  running_.store(false);
  if (thread_.joinable()) thread_.join();
  file_.reset();
  if (!passphrase_.empty()) OPENSSL_cleanse(passphrase_.data(), passphrase_.size());
  passphrase_.clear();
  path_.clear();
  devices_.clear();
}

bool FileRead::IsEncrypted(const std::string& path) {
  const std::unique_ptr<OpenFile> f = OpenPosixFile(path);
  if (!f) return false;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 8> magic{};
  std::uint32_t done = 0;
  return f->Size(size) && size >= kMinFileSize && f->Seek(0) && f->Read(magic.data(), 8, done) && done == 8 &&
         boost::endian::load_little_u64(magic.data()) == kEncryptedIndexMagic;
}

int FileRead::ReadAt(std::uint64_t offset, std::uint64_t count, void* buffer) {
  if (size_ < kHeaderSize || offset > size_ - kHeaderSize || count > size_ - kHeaderSize - offset) {
    return kReadAtOutOfRange;
  }
  if (!file_ || !file_->Seek(offset + kHeaderSize)) return kReadAtSeekFailed;
  // One read takes a 32-bit count; more cannot be read in one piece.
  if (count > std::numeric_limits<std::uint32_t>::max()) return kReadAtReadFailed;
  std::uint32_t done = 0;
  if (!file_->Read(buffer, static_cast<std::uint32_t>(count), done) || done != count) return kReadAtReadFailed;
  return kReadAtOk;
}

std::optional<DEVICE> FileRead::FindDevice(std::uint64_t token) const {
  for (const DEVICE& device : devices_) {
    if (device.token == token) return device;
  }
  return std::nullopt;
}

std::optional<RECORDING> FileRead::FindRecording(std::uint64_t device_token, std::uint64_t recording_token) const {
  for (const DEVICE& device : devices_) {
    if (device.token != device_token) continue;
    for (const RECORDING& recording : device.recordings) {
      if (recording.token == recording_token) return recording;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

void FileRead::RunInit(std::unique_ptr<ThreadArgs> args) noexcept {
  args->reader->Init(*args);
  // args (the thread's references to the promise and the progress value) go here.
}

void FileRead::Init(ThreadArgs& args) noexcept {
  int result = kReadOk;
  try {
    utility::SetThreadName("file::FileRead::Init");
    std::vector<std::uint8_t> block;
    std::size_t index_start = 0;
    std::uint64_t index_block_size = 0;
    result = ReadContainer(args, block, index_start, index_block_size);
    if (result == kReadOk) {
      if (args.check_only) {
        args.progress->store(1.0f);
      } else {
        result = BuildModel(args, block.data() + index_start, block.size() - index_start, index_block_size);
      }
    }
  } catch (...) {
    // Only running out of memory gets here; it has no code of its own.
    args.promise->set_exception(std::current_exception());
    return;
  }
  args.promise->set_value(result);
}

int FileRead::ReadContainer(ThreadArgs& args, std::vector<std::uint8_t>& block, std::size_t& index_start,
                            std::uint64_t& index_block_size) {
  file_ = opener_(args.path);
  if (!file_) return kOpenFailed;
  std::uint64_t size = 0;
  if (!file_->Size(size)) return kSizeFailed;
  size_ = size;
  if (size_ < kMinFileSize) return kFileTooShort;

  std::array<std::uint8_t, 8> word{};
  std::uint32_t done = 0;
  if (!file_->Seek(0)) return kSeekStartFailed;
  if (!file_->Read(word.data(), 8, done) || done != 8) return kReadMagicFailed;
  const std::uint64_t magic = boost::endian::load_little_u64(word.data());
  const bool encrypted = magic == kEncryptedIndexMagic;
  utility::Aes256Key key{};
  struct KeyWipe {
    utility::Aes256Key& key;
    ~KeyWipe() { OPENSSL_cleanse(key.data(), key.size()); }
  } wipe{key};
  if (encrypted) {
    if (passphrase_.empty()) return kPassphraseMissing;
    // The key is OpenSSL's first use here: a library whose set-up failed (no memory) would crash in it.
    if (!utility::OpenSslSetUp()) return kKeyDerivationFailed;
    auto derived = utility::DeriveAes256Key(passphrase_);
    key = derived.second;
    OPENSSL_cleanse(derived.second.data(), derived.second.size());
    if (derived.first != 0) return kKeyDerivationFailed;
  } else if (magic != kPlainIndexMagic) {
    return kUnknownMagic;
  }

  if (!file_->Read(word.data(), 8, done) || done != 8) return kReadReservedFailed;

  if (!file_->Seek(size_ - kTrailerSize)) return kSeekIndexLengthFailed;
  if (!file_->Read(word.data(), 8, done) || done != 8) return kReadIndexLengthFailed;
  const std::uint64_t n = boost::endian::load_little_u64(word.data());
  if (n > size_ - kMinFileSize) return kIndexLengthTooLarge;
  if (!file_->Seek(size_ - n - kTrailerSize)) return kSeekIndexFailed;
  // A block longer than a 32-bit count counts as unreadable.
  if (n > std::numeric_limits<std::uint32_t>::max()) return kReadIndexFailed;
  std::vector<std::uint8_t> raw;
  try {
    raw.reserve(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return kReadIndexFailed;
  }
  // In pieces, each filled only as it is read, so that a cancellation is seen between them.
  for (std::uint64_t got = 0; got < n;) {
    if (got != 0 && !running_.load()) return kCancelled;
    const auto piece = static_cast<std::uint32_t>(std::min(n - got, kReadPieceSize));
    raw.resize(static_cast<std::size_t>(got + piece));  // within the capacity: no allocation
    if (!file_->Read(raw.data() + got, piece, done) || done != piece) return kReadIndexFailed;
    got += piece;
  }
  index_block_size = n;

  if (!encrypted) {
    block = std::move(raw);
    index_start = 0;
    return kReadOk;
  }
  if (n < kMinEncryptedIndexBlock) return kEncryptedIndexTooShort;
  const std::array<std::uint8_t, 16> iv{};
  if (utility::Aes256CbcDecrypt(key.data(), iv.data(), raw.data(), static_cast<int>(n), block) != 0) {
    return kDecryptFailed;
  }
  if (block.size() < kCheckValueSize) return kPlaintextTooShort;
  if (boost::endian::load_little_u64(block.data()) != kIndexCheckValue) return kDecryptFailed;
  index_start = kCheckValueSize;
  return kReadOk;
}

int FileRead::BuildModel(ThreadArgs& args, const std::uint8_t* index_data, std::size_t index_size,
                         std::uint64_t index_block_size) {
  if (!VerifyIndexBuffer(index_data, index_size)) return kIndexVerifyFailed;
  const schema::Index* index = flatbuffers::GetRoot<schema::Index>(index_data);
  if (index == nullptr) return kNoRootTable;
  const auto* devices = index->devices();
  if (devices == nullptr) return kNoDevices;

  Walk walk{*this, running_, *args.progress, 0, 0, 0, 0, {}, {}};
  for (const schema::Device* device : *devices) {
    const auto* recordings = device->recordings();
    if (recordings == nullptr) continue;
    for (const schema::Recording* recording : *recordings) {
      for (std::size_t l = 0; l < kTrackListCount; ++l) {
        const auto list = static_cast<TrackList>(l);
        const auto* tracks = TracksOf(*recording, list);
        if (tracks == nullptr) continue;
        for (const schema::Track* track : *tracks) walk.total += FramesRead(list, *track);
      }
    }
  }
  walk.region = size_ - index_block_size - kMinFileSize;
  walk.large_reads_left = LargeReadBudget(walk.region);

  for (const schema::Device* device : *devices) {
    if (ContainsKey(devices_, device->token(), &DEVICE::token)) return kDuplicateDevice;
    const auto* recordings = device->recordings();
    if (recordings == nullptr) return kNoRecordings;
    DEVICE model(device->token(), utility::Text(device->name()), utility::Text(device->address()),
                 utility::Text(device->extra()));
    for (const schema::Recording* recording : *recordings) {
      if (ContainsKey(model.recordings, recording->token(), &RECORDING::token)) return kDuplicateRecording;
      RECORDING rec(recording->token(), utility::Text(recording->name()), utility::Text(recording->location()));
      for (std::size_t l = 0; l < kTrackListCount; ++l) {
        const auto list = static_cast<TrackList>(l);
        if (const int r = walk.ReadTrackList(list, *recording, rec.Tracks(list)); r != kReadOk) return r;
      }
      model.recordings.insert(std::move(rec));
    }
    devices_.insert(std::move(model));
  }
  args.progress->store(1.0f);
  return kReadOk;
}

}  // namespace file
