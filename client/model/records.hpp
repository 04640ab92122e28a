#pragma once
// Which member of each native record fills which table field: the one declaration per record from which
// client/model/table_map.hpp derives the reader, the required-field check and the builders (the library's
// list builders and the fake server's replies alike). Declarations only; no state, any thread.
//
// A field is required here when the client cannot use an element without it; the reader then fails the
// element (the dispatcher reports the whole body as invalid).
#include <cstdint>
#include <optional>
#include <vector>

#include "client/model/elements.hpp"
#include "client/model/table_map.hpp"
#include "responses_generated.h"

namespace tavorin::client {

template <>
struct StructCodec<UlongPair, schema::UlongPair> {
  static void FromWire(const schema::UlongPair& wire, UlongPair& native) { native = {wire.first(), wire.second()}; }
  static schema::UlongPair ToWire(const UlongPair& native) { return {native.first, native.second}; }
};

// A file of a list needs its path and mount point; a pushed file (FILEADDED) may leave them out.
template <Presence kTextPresence>
constexpr auto FileFields() {
  using Table = schema::File;
  return FieldList{
      Field(Table::VT_TOKEN, &Table::token, &File::token),
      Field(Table::VT_PATH, &Table::path, &File::path, kTextPresence),
      Field(Table::VT_MOUNT_POINT, &Table::mount_point, &File::mountpoint, kTextPresence),
      Field(Table::VT_NUM_CHUNKS, &Table::num_chunks, &File::numchunks),
      Field(Table::VT_CHUNK_SIZE, &Table::chunk_size, &File::chunksize),
      Field(Table::VT_AUTOMOUNT, &Table::automount, &File::automount),
      Field(Table::VT_STATE, &Table::state, &File::state),
      Field(Table::VT_MONITOR_STATE, &Table::monitor_state, &File::monitorstate),
  };
}

template <>
struct TableMap<File> {
  using Native = File;
  using Table = schema::File;
  static constexpr const char* kName = "File";
  static constexpr auto kFields = FileFields<kRequired>();
};
struct FileAddedMap {
  using Native = File;
  using Table = schema::File;
  static constexpr const char* kName = "File";
  static constexpr auto kFields = FileFields<Presence::kOptional>();
};

template <>
struct TableMap<Receiver> {
  using Native = Receiver;
  using Table = schema::Receiver;
  static constexpr const char* kName = "Receiver";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Receiver::token),
      Field(Table::VT_MODE, &Table::mode, &Receiver::mode),
      Field(Table::VT_MEDIA_URI, &Table::media_uri, &Receiver::mediauri, kRequired),
      Field(Table::VT_AUTOCREATED, &Table::autocreated, &Receiver::autocreated),
      Field(Table::VT_TEXT_4, &Table::text_4, &Receiver::text2),
      Field(Table::VT_TEXT_5, &Table::text_5, &Receiver::text3),
      Field(Table::VT_PARAMETERS, &Table::parameters, &Receiver::parameters),
      Field(Table::VT_BYTE_7, &Table::byte_7, &Receiver::value7),
  };
};

// The body of RECEIVERCHANGED: fields 0 to 6 of a receiver, none of them required.
struct ReceiverChangedMap {
  using Native = Receiver;
  using Table = schema::ReceiverChanged;
  static constexpr const char* kName = "ReceiverChanged";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Receiver::token),
      Field(Table::VT_MODE, &Table::mode, &Receiver::mode),
      Field(Table::VT_MEDIA_URI, &Table::media_uri, &Receiver::mediauri),
      Field(Table::VT_AUTOCREATED, &Table::autocreated, &Receiver::autocreated),
      Field(Table::VT_TEXT_4, &Table::text_4, &Receiver::text2),
      Field(Table::VT_TEXT_5, &Table::text_5, &Receiver::text3),
      Field(Table::VT_PARAMETERS, &Table::parameters, &Receiver::parameters),
  };
};

// A log line without its text: a reply keeps it with the empty text, a pushed log message without one is
// ignored (its usual map requires the text), and the snapshots' server log leaves it out.
template <Presence kTextPresence>
constexpr auto LogMessageFields() {
  using Table = schema::LogMessage;
  return FieldList{
      Field(Table::VT_NUMBER, &Table::number, &LogMessage::time),
      Field(Table::VT_KIND, &Table::kind, &LogMessage::level),
      Field(Table::VT_TEXT, &Table::text, &LogMessage::message, kTextPresence),
  };
}

template <>
struct TableMap<LogMessage> {
  using Native = LogMessage;
  using Table = schema::LogMessage;
  static constexpr const char* kName = "LogMessage";
  static constexpr auto kFields = LogMessageFields<kRequired>();
};
struct ReplyLogMessageMap {
  using Native = LogMessage;
  using Table = schema::LogMessage;
  static constexpr const char* kName = "LogMessage";
  static constexpr auto kFields = LogMessageFields<Presence::kOptional>();
};

// The log list of a reply (the plug-in and recording log subscriptions): every element is kept.
inline const char* ReadReplyLogMessages(const flatbuffers::Vector<flatbuffers::Offset<schema::LogMessage>>& in,
                                        std::vector<LogMessage>& out) {
  return ReadTableList<ReplyLogMessageMap>(in, out);
}

// ---- The recording tree ---------------------------------------------------------------------------

template <>
struct TableMap<CodecIndex> {
  using Native = CodecIndex;
  using Table = schema::CodecEntry;
  static constexpr const char* kName = "CodecEntry";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_ID, &Table::id, &CodecIndex::id),
      Field(Table::VT_CODEC, &Table::codec, &CodecIndex::codec),
      Field(Table::VT_PARAMETERS, &Table::parameters, &CodecIndex::parameters),
      Field(Table::VT_TIMESTAMP, &Table::timestamp, &CodecIndex::time),
  };
};

// Fields 11 and 12 repeat the last pair of the list (field 13) for readers that know only one pair; a
// table without field 13 reads as the one pair of fields 11 and 12. Field 17 is never written.
template <>
struct TableMap<RecordingTrack> {
  using Native = RecordingTrack;
  using Table = schema::RecordingTrack;
  static constexpr const char* kName = "RecordingTrack";
  static std::uint64_t LastPairFirst(const RecordingTrack& t) {
    return t.pairlist2.empty() ? 0 : t.pairlist2.back().first;
  }
  static std::uint64_t LastPairSecond(const RecordingTrack& t) {
    return t.pairlist2.empty() ? 0 : t.pairlist2.back().second;
  }
  static constexpr auto kFields = FieldList{
      Field(Table::VT_ID, &Table::id, &RecordingTrack::id),
      Field(Table::VT_TOKEN, &Table::token, &RecordingTrack::token),
      Field(Table::VT_TRACK_TYPE, &Table::track_type, &RecordingTrack::tracktype),
      Field(Table::VT_DESCRIPTION, &Table::description, &RecordingTrack::description),
      Field(Table::VT_FIXED_FILES, &Table::fixed_files, &RecordingTrack::fixedfiles),
      Field(Table::VT_DIGITAL_SIGNATURES, &Table::digital_signatures, &RecordingTrack::digitalsignatures),
      Field(Table::VT_ENCRYPT, &Table::encrypt, &RecordingTrack::encrypt),
      Field(Table::VT_FLUSH_FREQUENCY, &Table::flush_frequency, &RecordingTrack::flushfrequency),
      Field(Table::VT_FILES, &Table::files, &RecordingTrack::files, kRequired),
      Field(Table::VT_BLOCKS_9, &Table::blocks_9, &RecordingTrack::pairlist1, kRequired),
      Field(Table::VT_CODECS, &Table::codecs, &RecordingTrack::codecindices),
      Field(Table::VT_PAIR_FIRST, &Table::pair_first, Computed<std::uint64_t>(&LastPairFirst)),
      Field(Table::VT_PAIR_SECOND, &Table::pair_second, Computed<std::uint64_t>(&LastPairSecond)),
      Field(Table::VT_PAIRS, &Table::pairs, &RecordingTrack::pairlist2),
      Field(Table::VT_RECORD_ON_EVENT, &Table::record_on_event, &RecordingTrack::recordonevent),
      Field(Table::VT_PRE_EVENT_TIME, &Table::pre_event_time, &RecordingTrack::preeventtimerecordonevent),
      Field(Table::VT_POST_EVENT_TIME, &Table::post_event_time, &RecordingTrack::posteventtimerecordonevent),
  };
  static void AfterRead(const Table& table, RecordingTrack& out) {
    if (table.pairs() == nullptr) out.pairlist2.emplace_back(table.pair_first(), table.pair_second());
  }
};

// The wire's track id is 64 bits wide; the client keeps its low 32 bits and widens them back.
template <>
struct TableMap<RecordingJobSourceTrack> {
  using Native = RecordingJobSourceTrack;
  using Table = schema::RecordingJobSourceTrack;
  static constexpr const char* kName = "RecordingJobSourceTrack";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &RecordingJobSourceTrack::token),
      Field(Table::VT_TRACK_ID, &Table::track_id, &RecordingJobSourceTrack::recordingtrackid),
      Field(Table::VT_PARAMETERS, &Table::parameters, &RecordingJobSourceTrack::parameters),
      Field(Table::VT_STATE, &Table::state, &RecordingJobSourceTrack::state),
      Field(Table::VT_ERROR, &Table::error, &RecordingJobSourceTrack::error),
      Field(Table::VT_ACTIVE_PARAMETERS, &Table::active_parameters, &RecordingJobSourceTrack::activeparameters),
  };
};

template <>
struct TableMap<RecordingJobSource> {
  using Native = RecordingJobSource;
  using Table = schema::RecordingJobSource;
  static constexpr const char* kName = "RecordingJobSource";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &RecordingJobSource::token),
      Field(Table::VT_SOURCE_TYPE, &Table::source_type, &RecordingJobSource::type),
      Field(Table::VT_RECEIVER_TOKEN, &Table::receiver_token, &RecordingJobSource::receiver),
      Field(Table::VT_TRACKS, &Table::tracks, &RecordingJobSource::tracks),
  };
};

// Field 5 is never written.
template <>
struct TableMap<RecordingJob> {
  using Native = RecordingJob;
  using Table = schema::RecordingJob;
  static constexpr const char* kName = "RecordingJob";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &RecordingJob::token),
      Field(Table::VT_NAME, &Table::name, &RecordingJob::name),
      Field(Table::VT_ENABLED, &Table::enabled, &RecordingJob::enabled),
      Field(Table::VT_PRIORITY, &Table::priority, &RecordingJob::priority),
      Field(Table::VT_SOURCES, &Table::sources, &RecordingJob::sources),
  };
};

// A position travels as one struct, only when both coordinates are known; a record keeps it as two
// optional coordinates, both cleared when the struct is absent.
inline std::optional<schema::LatLong> PositionOf(const std::optional<double>& latitude,
                                                 const std::optional<double>& longitude) {
  return latitude && longitude ? std::optional(schema::LatLong(*latitude, *longitude)) : std::nullopt;
}
template <class Native>
inline constexpr auto kPosition =
    Computed<std::optional<schema::LatLong>>([](const Native& r) { return PositionOf(r.latitude, r.longitude); },
                                             [](Native& r, std::optional<schema::LatLong> v) {
                                               r.latitude = v ? std::optional(v->latitude()) : std::nullopt;
                                               r.longitude = v ? std::optional(v->longitude()) : std::nullopt;
                                             });
// An active job travels as a job reference, present exactly when the record has one.
template <class Native>
inline constexpr auto kActiveJob = Computed<std::optional<schema::JobRef>>(
    [](const Native& r) { return r.activejob ? std::optional(schema::JobRef(*r.activejob)) : std::nullopt; },
    [](Native& r, std::optional<schema::JobRef> v) { r.activejob = v ? std::optional(v->token()) : std::nullopt; });

// Field 10 is present exactly when the recording has an active job; field 15 only when both coordinates
// are known. Fields 18 to 23 are the two float triples. Field 24 is never written.
template <>
struct TableMap<Recording> {
  using Native = Recording;
  using Table = schema::Recording;
  static constexpr const char* kName = "Recording";
  template <std::size_t I>
  static constexpr auto kVector1 = Computed<float>([](const Recording& r) { return r.vector1[I]; },
                                                   [](Recording& r, float v) { r.vector1[I] = v; });
  template <std::size_t I>
  static constexpr auto kVector2 = Computed<float>([](const Recording& r) { return r.vector2[I]; },
                                                   [](Recording& r, float v) { r.vector2[I] = v; });
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Recording::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Recording::text1, kRequired),
      Field(Table::VT_NAME, &Table::name, &Recording::name, kRequired),
      Field(Table::VT_LOCATION, &Table::location, &Recording::location, kRequired),
      Field(Table::VT_DESCRIPTION, &Table::description, &Recording::description, kRequired),
      Field(Table::VT_TEXT_5, &Table::text_5, &Recording::text5),
      Field(Table::VT_TEXT_6, &Table::text_6, &Recording::text6, kRequired),
      Field(Table::VT_RETENTION_TIME, &Table::retention_time, &Recording::retentiontime),
      Field(Table::VT_JOBS, &Table::jobs, &Recording::jobs, kRequired),
      Field(Table::VT_TRACKS, &Table::tracks, &Recording::tracks, kRequired),
      Field(Table::VT_ACTIVE_JOB, &Table::active_job, kActiveJob<Recording>),
      Field(Table::VT_NUMBER_11, &Table::number_11, &Recording::value11),
      Field(Table::VT_ADAPTIVE_STREAMING, &Table::adaptive_streaming, &Recording::adaptivestreaming),
      Field(Table::VT_RELATIVE_LOCATION, &Table::relative_location, &Recording::relativelocation),
      Field(Table::VT_ORIENTATION, &Table::orientation, &Recording::orientation),
      Field(Table::VT_LAT_LONG, &Table::lat_long, kPosition<Recording>),
      Field(Table::VT_RECORDING_TYPE, &Table::recording_type, &Recording::recordingtype),
      Field(Table::VT_FLAG_17, &Table::flag_17, &Recording::flag17),
      Field(Table::VT_VALUE_18, &Table::value_18, kVector1<0>),
      Field(Table::VT_VALUE_19, &Table::value_19, kVector1<1>),
      Field(Table::VT_VALUE_20, &Table::value_20, kVector1<2>),
      Field(Table::VT_VALUE_21, &Table::value_21, kVector2<0>),
      Field(Table::VT_VALUE_22, &Table::value_22, kVector2<1>),
      Field(Table::VT_VALUE_23, &Table::value_23, kVector2<2>),
  };
};

}  // namespace tavorin::client
