/*
 * Maps between the frame lists, track lists and their names, and provides equality, ordering
 * helpers and track time ranges for the in-memory model. Each switch and each per-list member list
 * is expanded from frame_lists.def, so a list added there reaches every function here without
 * further edits. TRACK equality leaves out frames, so RECORDING and DEVICE equality, which compare
 * their tracks, ignore frames as well.
 */
#include "shellext/file/model.hpp"

#include <stdexcept>

#include "recording_file_generated.h"

namespace file {

TrackList TrackListOf(FrameList list) {
  switch (list) {
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  case FrameList::frames:                                       \
    return TrackList::tracks;
#include "shellext/file/frame_lists.def"
  }
  // Reached only for a value outside the enumerators, since the switch has one case for each frame
  // list expanded from the same .def file.
  return TrackList::video_tracks;
}

const char* TrackListName(TrackList list) {
  switch (list) {
#define TAVORIN_TRACK_LIST(tracks, code) \
  case TrackList::tracks:                \
    return #tracks;
#include "shellext/file/frame_lists.def"
  }
  return "";
}

const char* FrameListName(FrameList list) {
  switch (list) {
#define TAVORIN_FRAME_LIST(tracks, frames, Table, Header, code) \
  case FrameList::frames:                                       \
    return #frames;
#include "shellext/file/frame_lists.def"
  }
  return "";
}

const char* CodecName(std::int32_t codec) {
  // Only the low byte counts and is read as signed: 0x1FF masks to 0xFF, which becomes -1 before
  // the lookup.
  const auto low = static_cast<std::int8_t>(static_cast<std::uint32_t>(codec) & 0xFFu);
  return schema::EnumNameCodec(static_cast<schema::Codec>(low));
}

bool CODECINDEX::operator==(const CODECINDEX& other) const {
  return id == other.id && codec == other.codec && parameters == other.parameters;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> TRACK::GetTimeRanges() const {
  constexpr std::uint64_t kGap = 5000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (const auto& frame : frames) {
    const std::uint64_t t = frame->time;
    // Relies on ascending frame times; a time below the previous one wraps the unsigned difference
    // to a huge value and opens a new range. Example: times 100, 3000, 9000 give 2900 (extend)
    // then 6000 (new), so the result is (100,3000),(9000,9000).
    if (ranges.empty() || t - ranges.back().second >= kGap) {
      ranges.emplace_back(t, t);
    } else {
      ranges.back().second = t;
    }
  }
  return ranges;
}

bool TRACK::operator==(const TRACK& other) const {
  return id == other.id && description == other.description && token == other.token &&
         codecindices == other.codecindices;
}

TrackSet& RECORDING::Tracks(TrackList list) {
  switch (list) {
#define TAVORIN_TRACK_LIST(tracks_, code) \
  case TrackList::tracks_:                \
    return tracks_;
#include "shellext/file/frame_lists.def"
  }
  return video_tracks;
}

// Hands back the same member the non-const overload selects, and never modifies it.
const TrackSet& RECORDING::Tracks(TrackList list) const { return const_cast<RECORDING*>(this)->Tracks(list); }

std::vector<TRACK> RECORDING::GetAllTracks() const {
  std::vector<TRACK> all;
  std::size_t total = 0;
  for (std::size_t i = 0; i < kTrackListCount; ++i) {
    const std::size_t n = Tracks(static_cast<TrackList>(i)).size();
    // Checked before adding, so total itself cannot overflow; failing here throws before any copy
    // is made.
    if (n > all.max_size() - total) throw std::length_error("get_next_capacity, allocator's max size reached");
    total += n;
  }
  // One reservation for the summed sizes, so the inserts below never reallocate.
  all.reserve(total);
  for (std::size_t i = 0; i < kTrackListCount; ++i) {
    const TrackSet& set = Tracks(static_cast<TrackList>(i));
    all.insert(all.end(), set.begin(), set.end());
  }
  return all;
}

bool RECORDING::operator==(const RECORDING& other) const {
  // Expands to one "&& list == other.list" term per track list, so every track set takes part in
  // the comparison.
  return token == other.token && name == other.name && location == other.location
#define TAVORIN_TRACK_LIST(tracks, code) &&tracks == other.tracks
#include "shellext/file/frame_lists.def"
      ;
}

bool DEVICE::operator==(const DEVICE& other) const {
  // Compares recordings, and through them their tracks, whose frames are left out by TRACK
  // equality.
  return token == other.token && name == other.name && address == other.address && extra == other.extra &&
         recordings == other.recordings;
}

}  // namespace file
