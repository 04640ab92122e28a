#pragma once
// The in-memory model of a recording file's index: devices, their recordings, the recordings' tracks,
// each track's codec indices and frame headers. Sets are sorted by their element's key (id or token,
// unsigned), so set order is ascending key order, not file order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/flat_set.hpp>

#include "shellext/file/frame_header.hpp"

namespace file {

// The track lists of a recording, in the system's track-kind order.
enum class TrackList {
#define TAVORIN_TRACK_LIST(tracks, code) tracks,
#include "shellext/file/frame_lists.def"
};
inline constexpr std::size_t kTrackListCount = 0
#define TAVORIN_TRACK_LIST(tracks, code) +1
#include "shellext/file/frame_lists.def"
    ;

// Every frame list of a track, in reading order.
enum class FrameList {
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) frames,
#include "shellext/file/frame_lists.def"
};
inline constexpr std::size_t kFrameListCount = 0
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) +1
#include "shellext/file/frame_lists.def"
    ;

// The track list whose tracks the frames of a list are read from.
TrackList TrackListOf(FrameList list);
const char* TrackListName(TrackList list);
const char* FrameListName(FrameList list);

// Display name of a stored codec value: its low byte taken as a signed codec number; values outside the
// codec numbers give the empty text.
const char* CodecName(std::int32_t codec);

struct CODECINDEX {
  CODECINDEX() = default;
  CODECINDEX(std::uint64_t id, std::int32_t codec, std::string parameters)
      : id(id), codec(codec), parameters(std::move(parameters)) {}

  std::uint64_t id = 0;
  std::int32_t codec = 0;
  std::string parameters;

  bool operator==(const CODECINDEX& other) const;
  bool operator<(const CODECINDEX& other) const { return id < other.id; }
};

using CodecIndexSet = boost::container::flat_set<CODECINDEX>;
using FrameHeaders = std::vector<std::shared_ptr<FRAMEHEADER>>;

// The implicit move assignment moves boost::container::flat_set members: with std::allocator only their
// non-throwing branch runs, which clang-tidy cannot tell.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct TRACK {
  TRACK() = default;
  TRACK(std::uint64_t id, std::string description, std::string token, const CodecIndexSet& codecindices)
      : id(id), description(std::move(description)), token(std::move(token)), codecindices(codecindices) {}
  TRACK(std::uint64_t id, std::string description, std::string token, const CodecIndexSet& codecindices,
        FrameHeaders&& frames)
      : id(id),
        description(std::move(description)),
        token(std::move(token)),
        codecindices(codecindices),
        frames(std::move(frames)) {}

  std::uint64_t id = 0;
  std::string description;
  std::string token;
  CodecIndexSet codecindices;
  FrameHeaders frames;

  // Runs of frames whose successive times lie less than 5000 apart, as (first, last) time pairs.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> GetTimeRanges() const;

  // Frames are not compared.
  bool operator==(const TRACK& other) const;
  bool operator<(const TRACK& other) const { return id < other.id; }
};

using TrackSet = boost::container::flat_set<TRACK>;

// Moves flat_set members as TRACK does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RECORDING {
  RECORDING() = default;
  RECORDING(std::uint64_t token, std::string name, std::string location)
      : token(token), name(std::move(name)), location(std::move(location)) {}
  RECORDING(std::uint64_t token, std::string name, std::string location
#define TAVORIN_TRACK_LIST(tracks, code) , const TrackSet& tracks
#include "shellext/file/frame_lists.def"
            )
      : token(token),
        name(std::move(name)),
        location(std::move(location))
#define TAVORIN_TRACK_LIST(tracks, code) , tracks(tracks)
#include "shellext/file/frame_lists.def"
  {
  }

  std::uint64_t token = 0;
  std::string name;
  std::string location;
#define TAVORIN_TRACK_LIST(tracks, code) TrackSet tracks;
#include "shellext/file/frame_lists.def"

  TrackSet& Tracks(TrackList list);
  const TrackSet& Tracks(TrackList list) const;

  // Copies of every track, the seven sets in track-kind order, each in ascending id order.
  std::vector<TRACK> GetAllTracks() const;

  bool operator==(const RECORDING& other) const;
  bool operator<(const RECORDING& other) const { return token < other.token; }
};

using RecordingSet = boost::container::flat_set<RECORDING>;

struct DEVICE {
  DEVICE() = default;
  DEVICE(std::uint64_t token, std::string name, std::string address, std::string extra)
      : token(token), name(std::move(name)), address(std::move(address)), extra(std::move(extra)) {}
  DEVICE(std::uint64_t token, std::string name, std::string address, std::string extra, const RecordingSet& recordings)
      : token(token),
        name(std::move(name)),
        address(std::move(address)),
        extra(std::move(extra)),
        recordings(recordings) {}

  std::uint64_t token = 0;
  std::string name;
  std::string address;
  std::string extra;
  RecordingSet recordings;

  bool operator==(const DEVICE& other) const;
  bool operator<(const DEVICE& other) const { return token < other.token; }
};

using DeviceSet = boost::container::flat_set<DEVICE>;

}  // namespace file
