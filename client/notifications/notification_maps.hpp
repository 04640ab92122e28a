/*
 * Describes, as compile-time field lists, how each pushed notification body, a flatbuffers table,
 * is read into a native C++ record. Each map names its Native record, its generated Table, a kName
 * and a kFields list. Each entry in that list ties a field's offset-table entry and generated
 * accessor to the member it fills. An entry can be marked required, or routed through another map
 * with With to read a nested table or a list. Templates cover families of messages that share a
 * layout, and `if constexpr` on a VT_ constant adds the fields that only some tables declare. A
 * few maps add an AfterRead hook that fills members from the table when a field is absent, and
 * helpers such as JpegTable, NonZero and NumberOf reshape read values for the notification.
 */
#pragma once
// Table maps of the pushed messages: the bodies that carry only the key of what was removed, the
// wrappers that carry one whole record in their field 0, the media frames' header tables, and the small
// records of the messages whose arguments follow no record of the data model (their members in the
// order the notification passes them). Stateless; usable from any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/model/records.hpp"
#include "client/model/records_objects.hpp"
#include "client/model/records_state.hpp"
#include "client/model/records_users.hpp"
#include "client/model/table_map.hpp"
#include "client/notifications/notification_records.hpp"
#include "common_generated.h"
#include "displays_generated.h"
#include "events_generated.h"
#include "frames_generated.h"
#include "items_generated.h"
#include "layouts_generated.h"
#include "lists_generated.h"
#include "notices_generated.h"
#include "objects_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "users_generated.h"

namespace tavorin::client {

// The offset-table entry of field `id` (what flatbuffers::FieldIndexToOffset computes, usable in constant
// expressions).
constexpr flatbuffers::voffset_t FieldEntry(std::size_t id) { return static_cast<flatbuffers::voffset_t>(4 + 2 * id); }
// Field 0, where every removal and wrapper keeps its one value.
inline constexpr flatbuffers::voffset_t kFirstField = FieldEntry(0);

// The native of every RemovedTokenMap instance: it holds nothing but the removed object's token,
// taken from field 0 of the removal body.
struct RemovedToken {
  std::uint64_t token = 0;
};

// Every removal table keeps the token in field 0, under the accessor `kToken`.
template <class RemovalTable, auto kToken = &RemovalTable::token>
struct RemovedTokenMap {
  using Native = RemovedToken;
  using Table = RemovalTable;
  // Every removal map shares this one name, so kName alone does not tell a bookmark removal from a
  // schedule or mail-server removal.
  static constexpr const char* kName = "Removed";
  // The offset is fixed at kFirstField while the accessor varies per alias, so an accessor passed
  // in place of the default (id, event_action_token, schedule_token and the like) must read the
  // table's field 0, or offset and accessor would disagree.
  static constexpr auto kFields = FieldList{Field(kFirstField, kToken, &RemovedToken::token)};
};

// A body whose field 0 holds one whole record, read by RecordMap; a body without it raises nothing.
template <class T, auto kRecord, class RecordMap>
struct RecordMessageMap {
  using Native = typename RecordMap::Native;
  using Table = T;
  // Native is RecordMap's own native, so the message raises the very record RecordMap reads, with
  // no wrapper type around it.
  static constexpr const char* kName = "Record message";
  // With<RecordMap>(kWhole) reads the sub-table at field 0 through RecordMap into the whole native
  // rather than into one member; kRequired is what makes a body lacking that sub-table raise
  // nothing.
  static constexpr auto kFields = FieldList{Field(kFirstField, kRecord, With<RecordMap>(kWhole), kRequired)};
};
// Shorthand for the usual case, where the record's map is the TableMap specialised for Native. For
// example, RecordOf<schema::ClipAdded, &schema::ClipAdded::clip, Clip> reads field 0 through
// TableMap<Clip>. Schedules and mail servers use RecordMessageMap directly, because their maps are
// not TableMap specialisations.
template <class T, auto kRecord, class Native>
using RecordOf = RecordMessageMap<T, kRecord, TableMap<Native>>;

// ---- Files and plug-ins -----------------------------------------------------------------------------

// A new state of a file or plug-in; only the plug-in's message carries a status text.
struct StateChange {
  // Filled from T::VT_TOKEN in both the file and the plug-in tables.
  std::uint64_t token = 0;
  std::uint8_t state = 0;
  // Stays empty for a table that declares no VT_STATUS, because StateChangeMap then lists no field
  // for it.
  std::string status;
};

// T must declare VT_TOKEN/token and VT_STATE/state. VT_STATUS/status is looked for at compile
// time, so a single template serves both the file and the plug-in tables.
template <class T>
struct StateChangeMap {
  using Native = StateChange;
  using Table = T;
  static constexpr const char* kName = "State change";
  // The lambda is invoked at once, so that each instantiation yields either the two-field or the
  // three-field list. The branch that does not apply is discarded, so T::status is named only for
  // tables that have it.
  static constexpr auto kFields = [] {
    const auto common = FieldList{Field(T::VT_TOKEN, &T::token, &StateChange::token),
                                  Field(T::VT_STATE, &T::state, &StateChange::state)};
    // The requires-expression is true only when the generated table declares the VT_STATUS
    // constant, that is, when the schema gives this message a status field.
    if constexpr (requires { T::VT_STATUS; }) {
      return ConcatFields(common, FieldList{Field(T::VT_STATUS, &T::status, &StateChange::status)});
    } else {
      return common;
    }
  }();
};

// An addition carries the whole plug-in, so this map takes the list that PluginFields builds for
// the table instead of listing the fields here.
struct PluginAddedMap {
  using Native = Plugin;
  using Table = schema::PluginAdded;
  static constexpr const char* kName = "PluginAdded";
  static constexpr auto kFields = PluginFields<Table>();
};

// A change leaves the plug-in's first text out; the later fields move down by one.
struct PluginChangedMap {
  using Native = Plugin;
  using Table = schema::PluginChanged;
  static constexpr const char* kName = "PluginChanged";
  // Each VT_ constant is the change table's own, so the shift by one comes from the generated
  // names. text_2 feeds text2, number_3 feeds value and byte_4 feeds byte1, while text1 is not
  // read by this map at all.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Plugin::token),
      Field(Table::VT_FLAG_1, &Table::flag_1, &Plugin::flag),
      Field(Table::VT_TEXT_2, &Table::text_2, &Plugin::text2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Plugin::value),
      Field(Table::VT_BYTE_4, &Table::byte_4, &Plugin::byte1),
      Field(Table::VT_TEXT_5, &Table::text_5, &Plugin::text3),
  };
};

// ---- Users ------------------------------------------------------------------------------------------

// A change that leaves the name out keeps the user's name: the absent name stays unset, not empty.
struct OnvifUserChange {
  std::uint64_t token = 0;
  std::optional<std::string> username;
  std::uint8_t userlevel = 1;
};

struct OnvifUserChangeMap {
  using Native = OnvifUserChange;
  using Table = schema::OnvifUserChanged;
  static constexpr const char* kName = "OnvifUserChanged";
  // Token and user level map to plain members; only the name maps into an optional, so its
  // presence on the wire decides whether username is set.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &OnvifUserChange::token),
      Field(Table::VT_NAME, &Table::name, &OnvifUserChange::username),
      Field(Table::VT_USER_LEVEL, &Table::user_level, &OnvifUserChange::userlevel),
  };
};

// ---- The recording tree -----------------------------------------------------------------------------

// The tokens that name an object of the recording tree; tokenN holds the body's field N.
struct Tokens {
  std::uint64_t token0 = 0;
  std::uint64_t token1 = 0;
  std::uint64_t token2 = 0;
  std::uint64_t token3 = 0;
};

// TokensMap indexes this table by an accessor's position: the accessor at position N fills
// kTokenMembers[N]. A map can therefore take at most four accessors; a fifth would index past the
// array inside a constant expression and fail to compile.
inline constexpr std::uint64_t Tokens::*kTokenMembers[] = {&Tokens::token0, &Tokens::token1, &Tokens::token2,
                                                           &Tokens::token3};

// Maps the fields 0, 1, ... of T, read by kAccessors, onto token0, token1, ...
template <class T, auto... kAccessors>
struct TokensMap {
  using Native = Tokens;
  using Table = T;
  // One name for every TokensMap instance, whether it reads two, three or four tokens.
  static constexpr const char* kName = "Tokens";
  static constexpr auto kFields = []<std::size_t... I>(std::index_sequence<I...>) {
    // The offset comes from the position and not from a VT_ constant, so an alias must list its
    // accessors in the table's field order; swapping two would read each token at the other's
    // offset.
    return FieldList{Field(FieldEntry(I), kAccessors, kTokenMembers[I])...};
  }
  (std::index_sequence_for<decltype(kAccessors)...>());
};
using RecordingRemovedMap =
    TokensMap<schema::RecordingRemoved, &schema::RecordingRemoved::token, &schema::RecordingRemoved::node_token>;
using RecordingJobRemovedMap = TokensMap<schema::RecordingJobRemoved, &schema::RecordingJobRemoved::recording_token,
                                         &schema::RecordingJobRemoved::token>;
using RecordingJobSourceAddedMap =
    TokensMap<schema::RecordingJobSourceAdded, &schema::RecordingJobSourceAdded::recording_token,
              &schema::RecordingJobSourceAdded::job_token, &schema::RecordingJobSourceAdded::source_token,
              &schema::RecordingJobSourceAdded::receiver_token>;
using RecordingJobSourceRemovedMap =
    TokensMap<schema::RecordingJobSourceRemoved, &schema::RecordingJobSourceRemoved::recording_token,
              &schema::RecordingJobSourceRemoved::job_token, &schema::RecordingJobSourceRemoved::token>;
using RecordingJobSourceTrackRemovedMap =
    TokensMap<schema::RecordingJobSourceTrackRemoved, &schema::RecordingJobSourceTrackRemoved::recording_token,
              &schema::RecordingJobSourceTrackRemoved::job_token, &schema::RecordingJobSourceTrackRemoved::source_token,
              &schema::RecordingJobSourceTrackRemoved::token>;

// RECORDINGADDED and RECORDINGCHANGED: a recording without its lists, behind a leading value of its own.
// The two coordinates are both set or both unset; the active job is set exactly when the body has it.
struct RecordingNotice : RecordingScalars {
  // Field 14 (number_14) of either recording table; the inherited RecordingScalars members come
  // from fields 0 to 13.
  std::uint64_t value = 0;
};

// T is the table of RECORDINGADDED or RECORDINGCHANGED; both must declare the same fifteen VT_
// names, since one list serves them.
template <class T>
struct RecordingNoticeMap {
  using Native = RecordingNotice;
  using Table = T;
  static constexpr const char* kName = "Recording message";
  // For the active job and the coordinates, kActiveJob and kPosition are passed where other
  // entries pass a member pointer, since those two fields fill optional state rather than a plain
  // copy. The other thirteen fields map one to one.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &RecordingNotice::token),
      Field(T::VT_TEXT_1, &T::text_1, &RecordingNotice::text1),
      Field(T::VT_NAME, &T::name, &RecordingNotice::name),
      Field(T::VT_LOCATION, &T::location, &RecordingNotice::location),
      Field(T::VT_DESCRIPTION, &T::description, &RecordingNotice::description),
      Field(T::VT_TEXT_5, &T::text_5, &RecordingNotice::text5),
      Field(T::VT_TEXT_6, &T::text_6, &RecordingNotice::text6),
      Field(T::VT_RETENTION_TIME, &T::retention_time, &RecordingNotice::retentiontime),
      Field(T::VT_ACTIVE_JOB, &T::active_job, kActiveJob<RecordingNotice>),
      Field(T::VT_ADAPTIVE_STREAMING, &T::adaptive_streaming, &RecordingNotice::adaptivestreaming),
      Field(T::VT_RELATIVE_LOCATION, &T::relative_location, &RecordingNotice::relativelocation),
      Field(T::VT_ORIENTATION, &T::orientation, &RecordingNotice::orientation),
      Field(T::VT_LAT_LONG, &T::lat_long, kPosition<RecordingNotice>),
      Field(T::VT_RECORDING_TYPE, &T::recording_type, &RecordingNotice::recordingtype),
      Field(T::VT_NUMBER_14, &T::number_14, &RecordingNotice::value),
  };
};

// A job of a recording; only RECORDINGJOBADDED carries the last byte.
struct RecordingJobNotice {
  // From VT_RECORDING_TOKEN, the first key of the job; token (VT_TOKEN) is the job's own.
  std::uint64_t recording = 0;
  std::uint64_t token = 0;
  std::string name;
  bool enabled = false;
  std::uint64_t priority = 0;
  // Is not read for a table without VT_BYTE_5, so there it keeps its initializer 0.
  std::uint8_t byte5 = 0;
};

// T is the job's added or changed table. The five common fields must exist in both, and VT_BYTE_5
// is optional per table.
template <class T>
struct RecordingJobNoticeMap {
  using Native = RecordingJobNotice;
  using Table = T;
  static constexpr const char* kName = "RecordingJob message";
  // The same compile-time choice as StateChangeMap: five fields, or six when the table declares
  // VT_BYTE_5, with the discarded branch never naming T::byte_5.
  static constexpr auto kFields = [] {
    const auto common = FieldList{
        Field(T::VT_RECORDING_TOKEN, &T::recording_token, &RecordingJobNotice::recording),
        Field(T::VT_TOKEN, &T::token, &RecordingJobNotice::token),
        Field(T::VT_NAME, &T::name, &RecordingJobNotice::name),
        Field(T::VT_ENABLED, &T::enabled, &RecordingJobNotice::enabled),
        Field(T::VT_PRIORITY, &T::priority, &RecordingJobNotice::priority),
    };
    if constexpr (requires { T::VT_BYTE_5; }) {
      return ConcatFields(common, FieldList{Field(T::VT_BYTE_5, &T::byte_5, &RecordingJobNotice::byte5)});
    } else {
      return common;
    }
  }();
};

// ---- Media frames -------------------------------------------------------------------------------------
// The header tables of the media frames, read in place: the lists are views into the received body, so
// a frame reaches its notification without a copy. The builders take the same records (fake peers).

// H264, H265, MPEG4 and the three analytics kinds.
struct VideoFrameHeader {
  // number0 to number2 come from fields 0 to 2; keyframe is field 3 (flag_3).
  std::uint64_t number0 = 0;
  std::uint64_t number1 = 0;
  std::uint64_t number2 = 0;
  bool keyframe = false;
  // number4, number5 and value6 hold fields 4, 5 and 6; number5 is the only signed 64-bit number
  // among them.
  std::uint64_t number4 = 0;
  std::int64_t number5 = 0;
  float value6 = 0.0f;
  // A span into the received body, not an owned buffer. The body must stay alive and unchanged for
  // as long as the header is used, or the span dangles.
  std::span<const std::uint8_t> extradata;
  bool flag8 = false;                    // H265 only
  std::span<const std::int32_t> values;  // H264 (field 8) and H265 (field 9)
  std::uint16_t format = 0;              // the analytics kinds (field 8); absent reads 1
};

// The fields 0 to 7 that the video and analytics kinds share.
template <class T>
constexpr auto VideoFrameFields() {
  // Each map of a video or analytics kind starts from these eight entries and appends its own with
  // ConcatFields, so an edit here reaches H264, H265, MPEG4 and the three analytics kinds at once.
  return FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &VideoFrameHeader::number0),
      Field(T::VT_NUMBER_1, &T::number_1, &VideoFrameHeader::number1),
      Field(T::VT_NUMBER_2, &T::number_2, &VideoFrameHeader::number2),
      Field(T::VT_FLAG_3, &T::flag_3, &VideoFrameHeader::keyframe),
      Field(T::VT_NUMBER_4, &T::number_4, &VideoFrameHeader::number4),
      Field(T::VT_NUMBER_5, &T::number_5, &VideoFrameHeader::number5),
      Field(T::VT_VALUE_6, &T::value_6, &VideoFrameHeader::value6),
      Field(T::VT_BYTES_7, &T::bytes_7, &VideoFrameHeader::extradata),
  };
}

// The H264 header: the shared eight plus the list at field 8.
struct H264FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::H264Frame;
  static constexpr const char* kName = "H264Frame";
  // H264 appends only list_8 into values, so flag8 and format are not read for it.
  static constexpr auto kFields =
      ConcatFields(VideoFrameFields<Table>(), FieldList{Field(Table::VT_LIST_8, &Table::list_8, &Native::values)});
};

struct H265FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::H265Frame;
  static constexpr const char* kName = "H265Frame";
  // H265 puts its flag at field 8 and moves the list to field 9, so values comes from a different
  // field number than in H264. Both still end up in the one values span.
  static constexpr auto kFields =
      ConcatFields(VideoFrameFields<Table>(), FieldList{Field(Table::VT_FLAG_8, &Table::flag_8, &Native::flag8),
                                                        Field(Table::VT_LIST_9, &Table::list_9, &Native::values)});
};

struct Mpeg4FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::Mpeg4Frame;
  static constexpr const char* kName = "Mpeg4Frame";
  // MPEG4 has nothing beyond fields 0 to 7, so values stays an empty span and neither flag8 nor
  // format is read.
  static constexpr auto kFields = VideoFrameFields<Table>();
};

// METADATAFRAME, OBJECTDETECTORFRAME, CORALDETECTORFRAME.
template <class T>
struct AnalyticsFrameMap {
  using Native = VideoFrameHeader;
  using Table = T;
  static constexpr const char* kName = "AnalyticsFrame";
  // The analytics kinds append field 8 as format; values and flag8 are not read for them.
  static constexpr auto kFields =
      ConcatFields(VideoFrameFields<Table>(), FieldList{Field(T::VT_NUMBER_8, &T::number_8, &Native::format)});
};

// The fields 0 to 6 that the audio kinds and JPEG share.
struct SharedFrameHeader {
  // number0 to number4 come from fields 0 to 4 and value5 from field 5. Unlike the video header,
  // there is no keyframe flag in this set.
  std::uint64_t number0 = 0;
  std::uint64_t number1 = 0;
  std::uint64_t number2 = 0;
  std::uint64_t number3 = 0;
  std::int64_t number4 = 0;
  float value5 = 0.0f;
  // Field 6, a view into the body like the video extradata; the same lifetime rule applies.
  std::span<const std::uint8_t> extradata;
};

// These seven entries are shared by the audio maps and JpegFrameMap; each map appends its own
// fields after them with ConcatFields.
template <class T>
constexpr auto SharedFrameFields() {
  using Native = SharedFrameHeader;
  return FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &Native::number0), Field(T::VT_NUMBER_1, &T::number_1, &Native::number1),
      Field(T::VT_NUMBER_2, &T::number_2, &Native::number2), Field(T::VT_NUMBER_3, &T::number_3, &Native::number3),
      Field(T::VT_NUMBER_4, &T::number_4, &Native::number4), Field(T::VT_VALUE_5, &T::value_5, &Native::value5),
      Field(T::VT_BYTES_6, &T::bytes_6, &Native::extradata),
  };
}

// PCMU, G726, PCMA, WHISPER and AUDIOCLASSIFICATION.
struct AudioFrameHeader : SharedFrameHeader {
  std::uint16_t format = 0;  // WHISPER and AUDIOCLASSIFICATION (field 7); absent reads 1
};

template <class T>
struct AudioFrameMap {
  using Native = AudioFrameHeader;
  using Table = T;
  static constexpr const char* kName = "AudioFrame";
  // The plain audio kinds map only fields 0 to 6. Field 7 is never read for them, so format is
  // left as the native starts it (0 by its initializer).
  static constexpr auto kFields = SharedFrameFields<Table>();
};

template <class T>
struct ClassifiedAudioFrameMap {
  using Native = AudioFrameHeader;
  using Table = T;
  static constexpr const char* kName = "ClassifiedAudioFrame";
  // WHISPER and AUDIOCLASSIFICATION add field 7 as format.
  static constexpr auto kFields =
      ConcatFields(SharedFrameFields<Table>(), FieldList{Field(T::VT_NUMBER_7, &T::number_7, &Native::format)});
};

// JPEG's fields 7 to 14 follow the shared seven. The two quantisation tables are spans into the
// body and are handed on through JpegTable.
struct JpegFrameHeader : SharedFrameHeader {
  std::uint16_t number7 = 0;
  std::uint32_t number8 = 0;
  std::uint8_t byte9 = 0;
  std::uint8_t byte10 = 0;
  std::uint8_t byte11 = 0;
  std::uint8_t byte12 = 0;
  std::span<const std::uint8_t> quanttable1;
  std::span<const std::uint8_t> quanttable2;
};

struct JpegFrameMap {
  using Native = JpegFrameHeader;
  using Table = schema::JpegFrame;
  static constexpr const char* kName = "JpegFrame";
  // The entries continue the field numbering from 7 to 14 after SharedFrameFields' 0 to 6; both
  // byte tables end the list.
  static constexpr auto kFields =
      ConcatFields(SharedFrameFields<Table>(), FieldList{
                                                   Field(Table::VT_NUMBER_7, &Table::number_7, &Native::number7),
                                                   Field(Table::VT_NUMBER_8, &Table::number_8, &Native::number8),
                                                   Field(Table::VT_BYTE_9, &Table::byte_9, &Native::byte9),
                                                   Field(Table::VT_BYTE_10, &Table::byte_10, &Native::byte10),
                                                   Field(Table::VT_BYTE_11, &Table::byte_11, &Native::byte11),
                                                   Field(Table::VT_BYTE_12, &Table::byte_12, &Native::byte12),
                                                   Field(Table::VT_BYTES_13, &Table::bytes_13, &Native::quanttable1),
                                                   Field(Table::VT_BYTES_14, &Table::bytes_14, &Native::quanttable2),
                                               });
};

// A JPEG quantisation table is passed only when it holds exactly its 64 entries; any other length is
// passed as null rather than truncated or padded.
inline constexpr std::size_t kJpegTableSize = 64;
// Returns the span's data pointer only when the span is exactly 64 bytes long. Example: a 64-byte
// table yields the address of its first byte, while a 63-byte, a 65-byte or an empty span yields
// nullptr. A non-null result therefore always has 64 readable bytes behind it, as long as the body
// lives.
inline const std::uint8_t* JpegTable(std::span<const std::uint8_t> table) {
  return table.size() == kJpegTableSize ? table.data() : nullptr;
}

// ---- Logs, statistics, searches and the numbered notices ----------------------------------------------
// Records that exist only as notification arguments, and the maps of pushed tables onto records that
// other messages already use. A field marked required makes a body without it raise nothing.

// A log line with the keys of what it belongs to; the log sub-table and its text are required.
struct KeyedLogMessage {
  // key0 to key3 take the tokens in the order each log map lists them; a map with fewer keys does
  // not read the rest.
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
  std::uint64_t key2 = 0;
  std::uint64_t key3 = 0;
  // Filled only by RecordingTrackLogMessageMap, from the track's id field, since that log names
  // its track by a 32-bit id rather than by a token.
  std::int32_t track = 0;
  // The log sub-table; every log map below marks it kRequired.
  LogMessage message;
};

// Recording log: only key0, from the table's token field.
struct RecordingLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingLogMessage;
  static constexpr const char* kName = "RecordingLogMessage";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::key0),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Job log: key0 from recording_token, key1 from the job's token.
struct RecordingJobLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingJobLogMessage;
  static constexpr const char* kName = "RecordingJobLogMessage";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_TOKEN, &Table::token, &Native::key1),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Source-track log: all four keys, from recording_token, job_token, source_token and token, in
// that order.
struct RecordingJobSourceTrackLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingJobSourceTrackLogMessage;
  static constexpr const char* kName = "RecordingJobSourceTrackLogMessage";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_JOB_TOKEN, &Table::job_token, &Native::key1),
      Field(Table::VT_SOURCE_TOKEN, &Table::source_token, &Native::key2),
      Field(Table::VT_TOKEN, &Table::token, &Native::key3),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Track log: key0 from recording_token and track from id; key1 to key3 are not read.
struct RecordingTrackLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingTrackLogMessage;
  static constexpr const char* kName = "RecordingTrackLogMessage";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_ID, &Table::id, &Native::track),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Plug-in log: key0 from the plug-in's token field.
struct PluginLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::PluginLogMessage;
  static constexpr const char* kName = "PluginLogMessage";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::key0),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Pushed hardware statistics: the devices as in the replies, but an entry of the second list is left
// out only when it lacks its first text.
struct HardwareStatsEntryNoticeMap {
  using Native = HardwareStatsEntry;
  using Table = schema::HardwareStatsEntryB;
  static constexpr const char* kName = "HardwareStatsEntryB";
  // Set only on this map. With text_0 as its one required field, an entry lacking text_0 is the
  // one the second list leaves out; every other field of an entry may be absent.
  static constexpr bool kSkipIncomplete = true;
  // text_0 and name fill text1 and text2, and numbers 2 to 6 fill number1, number2, value1, value2
  // and number3 in that order.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text1, kRequired),
      Field(Table::VT_NAME, &Table::name, &Native::text2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::value1),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Native::value2),
      Field(Table::VT_NUMBER_6, &Table::number_6, &Native::number3),
  };
};

struct HardwareStatsNoticeMap {
  using Native = HardwareStats;
  using Table = schema::HardwareStats;
  static constexpr const char* kName = "HardwareStats";
  // The two device lists take different routes. entries_1 names no map, while entries_5 goes
  // through HardwareStatsEntryNoticeMap by With, so only the second list applies that map's skip
  // rule.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::value1),
      Field(Table::VT_ENTRIES_1, &Table::entries_1, &Native::devices),
      Field(Table::VT_VALUE_2, &Table::value_2, &Native::floatValue),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::value2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::value3),
      Field(Table::VT_ENTRIES_5, &Table::entries_5, With<HardwareStatsEntryNoticeMap>(&Native::entries)),
  };
};

// Pushed file statistics: unlike the subscription reply, an absent list is an empty one.
struct FilesStatisticsNoticeMap {
  using Native = FilesStatistics;
  using Table = schema::FileStatistics;
  static constexpr const char* kName = "FileStatistics";
  // No field here is marked kRequired, so neither the time nor the file list decides whether the
  // body is accepted.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TIME, &Table::time, &Native::time),
      Field(Table::VT_FILES, &Table::files, &Native::files),
  };
};

// FINDMOTIONEND, FINDOBJECTEND.
struct SearchEnd {
  std::uint64_t token = 0;
  std::int64_t number = 0;
};
// Both search kinds share the VT_TOKEN/VT_NUMBER_1 layout, so one template serves them; number is
// signed 64-bit.
template <class T>
struct SearchEndMap {
  using Native = SearchEnd;
  using Table = T;
  static constexpr const char* kName = "SearchEnd";
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &Native::token),
      Field(T::VT_NUMBER_1, &T::number_1, &Native::number),
  };
};

// FINDMOTIONPROGRESS, FINDOBJECTPROGRESS.
struct SearchProgress {
  std::uint64_t token = 0;
  // Taken as sent; nothing here clamps it to any range.
  float progress = 0.0f;
};
// Both progress tables need VT_TOKEN and VT_PROGRESS; the float passes through unchanged.
template <class T>
struct SearchProgressMap {
  using Native = SearchProgress;
  using Table = T;
  static constexpr const char* kName = "SearchProgress";
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &Native::token),
      Field(T::VT_PROGRESS, &T::progress, &Native::progress),
  };
};

struct MotionResult {
  std::uint64_t token = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
// Three plain fields, none required, copied in field order.
struct MotionResultMap {
  using Native = MotionResult;
  using Table = schema::FindMotionResult;
  static constexpr const char* kName = "FindMotionResult";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_START, &Table::start, &Native::start),
      Field(Table::VT_END, &Table::end, &Native::end),
  };
};

struct ObjectResult {
  std::uint64_t token = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // Field 3, the only 16-bit member; fields 6 to 9 fill the four floats value6 to value9 in order.
  std::uint16_t number3 = 0;
  std::uint64_t id = 0;
  std::uint64_t number5 = 0;
  float value6 = 0.0f;
  float value7 = 0.0f;
  float value8 = 0.0f;
  float value9 = 0.0f;
};
struct ObjectResultMap {
  using Native = ObjectResult;
  using Table = schema::FindObjectResult;
  static constexpr const char* kName = "FindObjectResult";
  // Ten fields in field-number order 0 to 9, none marked required, so an absent field does not
  // stop the body.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_START, &Table::start, &Native::start),
      Field(Table::VT_END, &Table::end, &Native::end),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number3),
      Field(Table::VT_ID, &Table::id, &Native::id),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Native::number5),
      Field(Table::VT_VALUE_6, &Table::value_6, &Native::value6),
      Field(Table::VT_VALUE_7, &Table::value_7, &Native::value7),
      Field(Table::VT_VALUE_8, &Table::value_8, &Native::value8),
      Field(Table::VT_VALUE_9, &Table::value_9, &Native::value9),
  };
};

struct DiscoveryHelloNotice {
  std::vector<std::string> addresses;
  std::vector<std::string> scopes;
};
struct DiscoveryHelloMap {
  using Native = DiscoveryHelloNotice;
  using Table = schema::DiscoveryHello;
  static constexpr const char* kName = "DiscoveryHello";
  // A body without the address list raises nothing, while the scope list may be absent.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_ADDRESSES, &Table::addresses, &Native::addresses, kRequired),
      Field(Table::VT_SCOPES, &Table::scopes, &Native::scopes),
  };
};

// One text; for some messages the text is required.
struct TextNotice {
  std::string text;
};
// P sets the presence of the one text. It defaults to optional; the aliases for 8100 and 8117 pass
// Presence::kRequired.
template <class T, Presence P = Presence::kOptional>
struct TextNoticeMap {
  using Native = TextNotice;
  using Table = T;
  static constexpr const char* kName = "TextNotice";
  static constexpr auto kFields = FieldList{Field(T::VT_TEXT_0, &T::text_0, &Native::text, P)};
};
using ServerMessage8100Map = TextNoticeMap<schema::ServerMessage8100, Presence::kRequired>;
using ServerMessage8117Map = TextNoticeMap<schema::ServerMessage8117, Presence::kRequired>;
// 8089 keeps its text in a field named id rather than text_0, so TextNoticeMap, which reads
// VT_TEXT_0, cannot serve it.
struct ServerMessage8089Map {
  using Native = TextNotice;
  using Table = schema::ServerMessage8089;
  static constexpr const char* kName = "ServerMessage8089";
  // Required: a body without id raises nothing.
  static constexpr auto kFields = FieldList{Field(Table::VT_ID, &Table::id, &Native::text, kRequired)};
};

struct TextListNotice {
  std::vector<std::string> texts;
};
struct ServerMessage8076Map {
  using Native = TextListNotice;
  using Table = schema::ServerMessage8076;
  static constexpr const char* kName = "ServerMessage8076";
  // One list of texts from field 0, not required.
  static constexpr auto kFields = FieldList{Field(Table::VT_TEXT_LIST_0, &Table::text_list_0, &Native::texts)};
};

// One signed 64-bit number in field 0 (8075, 8134).
struct NumberNotice {
  std::int64_t number = 0;
};
template <class T>
struct NumberNoticeMap {
  using Native = NumberNotice;
  using Table = T;
  static constexpr const char* kName = "NumberNotice";
  // The field is found by T::VT_NUMBER_0, so any table with that constant and a number_0 accessor
  // fits.
  static constexpr auto kFields = FieldList{Field(T::VT_NUMBER_0, &T::number_0, &Native::number)};
};

struct ServerMessage8000Notice {
  std::uint64_t token = 0;
  std::int64_t number1 = 0;
  std::int16_t number2 = 0;
};
// A token, a signed 64-bit and a signed 16-bit number, none required.
struct ServerMessage8000Map {
  using Native = ServerMessage8000Notice;
  using Table = schema::ServerMessage8000;
  static constexpr const char* kName = "ServerMessage8000";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number2),
  };
};

struct CodecIndexNotice {
  std::int64_t number = 0;
  CodecIndex codec;
};
struct ServerMessage8015Map {
  using Native = CodecIndexNotice;
  using Table = schema::ServerMessage8015;
  static constexpr const char* kName = "ServerMessage8015";
  // The codec entry is read as a CodecIndex and is required, while the number at field 0 is not.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_CODEC_ENTRY, &Table::codec_entry, &Native::codec, kRequired),
  };
};

// The inline struct holds the recording's active job; absent: none.
struct ActiveJobNotice {
  std::uint64_t token = 0;
  std::optional<std::uint64_t> job;
};
struct ServerMessage8022Map {
  using Native = ActiveJobNotice;
  using Table = schema::ServerMessage8022;
  static constexpr const char* kName = "ServerMessage8022";
  // active_job maps into an optional member, so the presence of the inline struct, rather than the
  // plain token field, decides whether job is set.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_ACTIVE_JOB, &Table::active_job, &Native::job),
  };
};

struct TrackSpanNotice {
  std::int64_t number = 0;
  std::int32_t track = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct ServerMessage8042Map {
  using Native = TrackSpanNotice;
  using Table = schema::ServerMessage8042;
  static constexpr const char* kName = "ServerMessage8042";
  // Four plain fields: a signed 64-bit number, a 32-bit track id and two unsigned 64-bit bounds.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_TRACK_ID, &Table::track_id, &Native::track),
      Field(Table::VT_START, &Table::start, &Native::start),
      Field(Table::VT_END, &Table::end, &Native::end),
  };
};
// 0 stands for "none" in the fields that 8042 passes as optionals.
inline std::optional<std::uint64_t> NonZero(std::uint64_t value) {
  // Example: NonZero(0) gives std::nullopt and NonZero(42) gives an optional holding 42, so a
  // genuine 0 cannot pass through this helper as a value.
  return value != 0 ? std::optional(value) : std::nullopt;
}

struct BlocksNotice {
  std::uint64_t token = 0;
  std::uint32_t number = 0;
  std::vector<Record16> blocks;
};
struct ServerMessage8044Map {
  using Native = BlocksNotice;
  using Table = schema::ServerMessage8044;
  static constexpr const char* kName = "ServerMessage8044";
  // The block list is required; token and number are not.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number),
      Field(Table::VT_BLOCKS_2, &Table::blocks_2, &Native::blocks, kRequired),
  };
};

// 8051 and 8052 carry a StateEntryB's fields.
template <class T>
struct ValueTextItemNoticeMap {
  using Native = ValueTextItem;
  using Table = T;
  static constexpr const char* kName = "ValueTextItem";
  // The wire token lands in value1, numbers 1 to 3 in value2 to value4 and texts 4 to 6 in text1
  // to text3. A reader of ValueTextItem finds the token as its first value, not in a member named
  // token.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &Native::value1),       Field(T::VT_NUMBER_1, &T::number_1, &Native::value2),
      Field(T::VT_NUMBER_2, &T::number_2, &Native::value3), Field(T::VT_NUMBER_3, &T::number_3, &Native::value4),
      Field(T::VT_TEXT_4, &T::text_4, &Native::text1),      Field(T::VT_TEXT_5, &T::text_5, &Native::text2),
      Field(T::VT_TEXT_6, &T::text_6, &Native::text3),
  };
};

struct ServerMessage8067Notice {
  std::uint64_t token = 0;
  std::vector<ServerMessage8067Entry> entries;
};
// An explicit specialisation of TableMap for the 8067 pair record. C++ requires it before any use
// that would instantiate TableMap with this type, which is why it sits ahead of the maps that list
// these records.
template <>
struct TableMap<ServerMessage8067Value> {
  using Native = ServerMessage8067Value;
  using Table = schema::ServerMessage8067Pair;
  static constexpr const char* kName = "ServerMessage8067Pair";
  // number_0 fills number and number_1 fills value.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::value),
  };
};
// The 8067 entry: its token from field 0 and its pair list from field 1, whose elements are the
// records mapped just above.
template <>
struct TableMap<ServerMessage8067Entry> {
  using Native = ServerMessage8067Entry;
  using Table = schema::ServerMessage8067Entry;
  static constexpr const char* kName = "ServerMessage8067Entry";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::token),
      Field(Table::VT_PAIRS_1, &Table::pairs_1, &Native::values),
  };
};
// Neither the token nor the entry list is required. entries is a list of ServerMessage8067Entry,
// whose map is the specialisation above.
struct ServerMessage8067Map {
  using Native = ServerMessage8067Notice;
  using Table = schema::ServerMessage8067;
  static constexpr const char* kName = "ServerMessage8067";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::token),
      Field(Table::VT_ENTRIES_1, &Table::entries_1, &Native::entries),
  };
};

// A time, a state and a text (8074); a state and a text (8097, 8129).
struct StateTextNotice {
  // Set only by ServerMessage8074Map; the two-field template never reads a time.
  std::int64_t time = 0;
  std::int8_t state = 0;
  std::string message;
};
// For tables with just a state and a message; time is not read.
template <class T>
struct StateTextNoticeMap {
  using Native = StateTextNotice;
  using Table = T;
  static constexpr const char* kName = "StateTextNotice";
  static constexpr auto kFields = FieldList{
      Field(T::VT_STATE, &T::state, &Native::state),
      Field(T::VT_MESSAGE, &T::message, &Native::message),
  };
};
struct ServerMessage8074Map {
  using Native = StateTextNotice;
  using Table = schema::ServerMessage8074;
  static constexpr const char* kName = "ServerMessage8074";
  // 8074's own map, because it adds the time field in front of the two that StateTextNoticeMap
  // reads.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TIME, &Table::time, &Native::time),
      Field(Table::VT_STATE, &Table::state, &Native::state),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message),
  };
};

struct ServerMessage8077Item {
  std::uint64_t number0 = 0;
  std::uint16_t number1 = 0;
  float value2 = 0.0f;
  float value3 = 0.0f;
  float value4 = 0.0f;
  float value5 = 0.0f;
  float value6 = 0.0f;
};
// Maps the 8077 sub-table's own fields 0 to 6; none required.
template <>
struct TableMap<ServerMessage8077Item> {
  using Native = ServerMessage8077Item;
  using Table = schema::ServerMessage8077Item;
  static constexpr const char* kName = "ServerMessage8077Item";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_VALUE_2, &Table::value_2, &Native::value2),
      Field(Table::VT_VALUE_3, &Table::value_3, &Native::value3),
      Field(Table::VT_VALUE_4, &Table::value_4, &Native::value4),
      Field(Table::VT_VALUE_5, &Table::value_5, &Native::value5),
      Field(Table::VT_VALUE_6, &Table::value_6, &Native::value6),
  };
};
// Native shared by 8077 and 8078: item is the sub-table at field 3, and number4 follows it at
// field 4.
struct ServerMessage8077Notice {
  std::uint64_t number0 = 0;
  std::uint32_t number1 = 0;
  std::uint64_t number2 = 0;
  ServerMessage8077Item item;
  std::uint32_t number4 = 0;
};
// 8077 and 8078 share the layout and the required sub-table.
template <class T>
struct ServerMessage8077Map {
  using Native = ServerMessage8077Notice;
  using Table = T;
  // kName says 8077 for the 8078 instance too, since both use this template.
  static constexpr const char* kName = "ServerMessage8077";
  // The sub-table at item_3 is required; the four numbers are not.
  static constexpr auto kFields = FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &Native::number0), Field(T::VT_NUMBER_1, &T::number_1, &Native::number1),
      Field(T::VT_NUMBER_2, &T::number_2, &Native::number2), Field(T::VT_ITEM_3, &T::item_3, &Native::item, kRequired),
      Field(T::VT_NUMBER_4, &T::number_4, &Native::number4),
  };
};

struct ServerMessage8079Notice {
  std::uint64_t number0 = 0;
  std::uint32_t number1 = 0;
  std::uint64_t number2 = 0;
  std::uint64_t number3 = 0;
  std::uint16_t number4 = 0;
  std::uint32_t number5 = 0;
  std::uint64_t number6 = 0;
};
struct ServerMessage8079Map {
  using Native = ServerMessage8079Notice;
  using Table = schema::ServerMessage8079;
  static constexpr const char* kName = "ServerMessage8079";
  // Seven plain numbers in field order, none required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::number4),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Native::number5),
      Field(Table::VT_NUMBER_6, &Table::number_6, &Native::number6),
  };
};

// 8087 and 8088 carry a state list's string pair; both texts are required.
template <class T>
struct StringPairNoticeMap {
  using Native = StringPair;
  using Table = T;
  static constexpr const char* kName = "StringPair";
  // Both texts are required, and number_2 fills StringPair::flag.
  static constexpr auto kFields = FieldList{
      Field(T::VT_ID, &T::id, &Native::text1, kRequired),
      Field(T::VT_TEXT_1, &T::text_1, &Native::text2, kRequired),
      Field(T::VT_NUMBER_2, &T::number_2, &Native::flag),
  };
};

struct ServerMessage8098Map {
  using Native = MediaProfile;
  using Table = schema::ServerMessage8098;
  static constexpr const char* kName = "ServerMessage8098";
  // 8098 reads into a MediaProfile: two required texts, then two values from fields 2 and 3.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text1, kRequired),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text2, kRequired),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::value1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::value2),
  };
};

struct ServerMessage8099Map {
  using Native = StringPair;
  using Table = schema::ServerMessage8099;
  static constexpr const char* kName = "ServerMessage8099";
  // Same StringPair native as the template above, but neither text is required and flag is not
  // read.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text1),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text2),
  };
};

// Each optional is set exactly when its sub-table is present.
struct ServerMessage8101Map {
  using Native = Item8101Record;
  using Table = schema::ServerMessage8101;
  static constexpr const char* kName = "ServerMessage8101";
  // Only text_1, the name, is required; the two part fields feed the optional members.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::name, kRequired),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::number3),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Native::number4),
      Field(Table::VT_PART_6, &Table::part_6, &Native::bytes),
      Field(Table::VT_PART_7, &Table::part_7, &Native::number),
  };
};
// Unwraps the 8101 number part. An absent part gives std::nullopt, and a present one gives its
// number member; for example, a part holding 7 gives 7.
inline std::optional<std::int32_t> NumberOf(const std::optional<Item8101Number>& number) {
  return number ? std::optional(number->number) : std::nullopt;
}

struct Int32Notice {
  std::int32_t number = 0;
};
struct ServerMessage8104Map {
  using Native = Int32Notice;
  using Table = schema::ServerMessage8104;
  static constexpr const char* kName = "ServerMessage8104";
  // One signed 32-bit number from field 0.
  static constexpr auto kFields = FieldList{Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number)};
};

struct FlagNotice {
  bool flag = false;
};
// 8110 and 8127 share FlagNotice but read different fields: flag_0 here, enabled in 8127.
struct ServerMessage8110Map {
  using Native = FlagNotice;
  using Table = schema::ServerMessage8110;
  static constexpr const char* kName = "ServerMessage8110";
  static constexpr auto kFields = FieldList{Field(Table::VT_FLAG_0, &Table::flag_0, &Native::flag)};
};
struct ServerMessage8127Map {
  using Native = FlagNotice;
  using Table = schema::ServerMessage8127;
  static constexpr const char* kName = "ServerMessage8127";
  static constexpr auto kFields = FieldList{Field(Table::VT_ENABLED, &Table::enabled, &Native::flag)};
};

struct ServerMessage8112Map {
  using Native = ByteIntTriple;
  using Table = schema::ServerMessage8112;
  static constexpr const char* kName = "ServerMessage8112";
  // number_0 feeds ByteIntTriple::flag; the other two numbers feed number1 and number2.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::flag),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number2),
  };
};

struct ServerMessage8116Notice {
  std::string text;
  bool enabled = false;
  std::int8_t state = 0;
  std::string status;
};
struct ServerMessage8116Map {
  using Native = ServerMessage8116Notice;
  using Table = schema::ServerMessage8116;
  static constexpr const char* kName = "ServerMessage8116";
  // Four plain fields; none required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text),
      Field(Table::VT_ENABLED, &Table::enabled, &Native::enabled),
      Field(Table::VT_STATE, &Table::state, &Native::state),
      Field(Table::VT_STATUS, &Table::status, &Native::status),
  };
};

// The node fields of a state list 58 entry, without its recordings.
struct ServerMessage8120Map {
  using Native = NodeRecordings;
  using Table = schema::ServerMessage8120;
  static constexpr const char* kName = "ServerMessage8120";
  // Texts at fields 1, 2 and 4 around the number at field 3; the native's recordings are not among
  // the mapped fields.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &Native::text2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number),
      Field(Table::VT_TEXT_4, &Table::text_4, &Native::text3),
  };
};

struct ServerMessage8122Notice {
  std::uint64_t token = 0;
  std::int16_t number = 0;
  std::string status;
};
struct ServerMessage8122Map {
  using Native = ServerMessage8122Notice;
  using Table = schema::ServerMessage8122;
  static constexpr const char* kName = "ServerMessage8122";
  // Token, 16-bit number and status; none required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number),
      Field(Table::VT_STATUS, &Table::status, &Native::status),
  };
};

struct ServerMessage8124Notice {
  std::uint64_t number0 = 0;
  std::string text;
  // A std::vector owns its elements, so unlike the frames' spans these bytes do not depend on the
  // body staying alive.
  std::vector<std::uint8_t> bytes;
  std::uint8_t byte3 = 0;
  std::uint64_t number4 = 0;
};
struct ServerMessage8124Map {
  using Native = ServerMessage8124Notice;
  using Table = schema::ServerMessage8124;
  static constexpr const char* kName = "ServerMessage8124";
  // Five fields in order; the byte list at field 2 sits between the text and byte3.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text),
      Field(Table::VT_BYTES_2, &Table::bytes_2, &Native::bytes),
      Field(Table::VT_BYTE_3, &Table::byte_3, &Native::byte3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::number4),
  };
};

struct ShortListNotice {
  std::vector<std::int16_t> values;
};
struct ServerMessage8126Map {
  using Native = ShortListNotice;
  using Table = schema::ServerMessage8126;
  static constexpr const char* kName = "ServerMessage8126";
  // A list of signed 16-bit values from field 0, not required.
  static constexpr auto kFields = FieldList{Field(Table::VT_LIST_0, &Table::list_0, &Native::values)};
};

struct IOListNotice {
  std::vector<IO> items;
};
struct ServerMessage8128Map {
  using Native = IOListNotice;
  using Table = schema::ServerMessage8128;
  static constexpr const char* kName = "ServerMessage8128";
  // A list of IO records from field 0, not required.
  static constexpr auto kFields = FieldList{Field(Table::VT_ITEMS_0, &Table::items_0, &Native::items)};
};

struct ServerMessage8129Map {
  using Native = TypedString;
  using Table = schema::ServerMessage8129;
  static constexpr const char* kName = "ServerMessage8129";
  // The state fills TypedString::type and the message fills text; neither is required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_STATE, &Table::state, &Native::type),
      Field(Table::VT_MESSAGE, &Table::message, &Native::text),
  };
};

// 8130 and 8131.
struct TextNumberFlagNotice {
  std::string text;
  std::int32_t number = 0;
  bool flag = false;
};
// Shared by 8130 and 8131: a text, a 32-bit number and a flag at fields 0 to 2.
template <class T>
struct TextNumberFlagNoticeMap {
  using Native = TextNumberFlagNotice;
  using Table = T;
  static constexpr const char* kName = "TextNumberFlagNotice";
  static constexpr auto kFields = FieldList{
      Field(T::VT_TEXT_0, &T::text_0, &Native::text),
      Field(T::VT_NUMBER_1, &T::number_1, &Native::number),
      Field(T::VT_FLAG_2, &T::flag_2, &Native::flag),
  };
};

// A device pushed alone needs its first text present, empty or not (a device list drops one without it).
struct ShellyDeviceNoticeMap {
  using Native = ShellyDevice;
  using Table = schema::ServerMessage8133Item;
  static constexpr const char* kName = "ServerMessage8133Item";
  // Besides text_1, the device's two lists are read: pairs_5 into inputs and entries_6 into
  // outputs.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text1, kRequired),
      Field(Table::VT_TEXT_2, &Table::text_2, &Native::text2),
      Field(Table::VT_TEXT_3, &Table::text_3, &Native::text3),
      Field(Table::VT_FLAG_4, &Table::flag_4, &Native::flag),
      Field(Table::VT_PAIRS_5, &Table::pairs_5, &Native::inputs),
      Field(Table::VT_ENTRIES_6, &Table::entries_6, &Native::outputs),
      Field(Table::VT_NUMBER_7, &Table::number_7, &Native::value),
  };
};
struct ServerMessage8133Map {
  using Native = ShellyDevice;
  using Table = schema::ServerMessage8133;
  static constexpr const char* kName = "ServerMessage8133";
  // Field 0 carries the whole device, read through ShellyDeviceNoticeMap into the whole native and
  // required. The inner map's own required text_1 then applies to the device inside.
  static constexpr auto kFields =
      FieldList{Field(Table::VT_ENTRY_0, &Table::entry_0, With<ShellyDeviceNoticeMap>(kWhole), kRequired)};
};

// 8135 and 8136.
struct NumberIndexFlagNotice {
  std::int64_t number = 0;
  std::int32_t index = 0;
  bool flag = false;
};
struct ServerMessage8135Map {
  using Native = NumberIndexFlagNotice;
  using Table = schema::ServerMessage8135;
  static constexpr const char* kName = "ServerMessage8135";
  // 8135 has no index field, so index is not read here; its flag sits at field 1, the position
  // where 8136 keeps its index.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_FLAG_1, &Table::flag_1, &Native::flag),
  };
};
struct ServerMessage8136Map {
  using Native = NumberIndexFlagNotice;
  using Table = schema::ServerMessage8136;
  static constexpr const char* kName = "ServerMessage8136";
  // 8136 reads all three members, with its flag moved to field 2.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_INDEX, &Table::index, &Native::index),
      Field(Table::VT_FLAG_2, &Table::flag_2, &Native::flag),
  };
};

// Converts the inline OptionalFloat struct to and from a plain float. FromWire copies value() into
// the float, and ToWire builds the struct from it.
template <>
struct StructCodec<float, schema::OptionalFloat> {
  static void FromWire(const schema::OptionalFloat& wire, float& native) { native = wire.value(); }
  static schema::OptionalFloat ToWire(const float& native) { return schema::OptionalFloat(native); }
};

// Field 2 is a byte on the wire; any nonzero byte is true.
struct ServerMessage8137Notice {
  std::uint64_t number0 = 0;
  std::uint32_t number1 = 0;
  bool flag2 = false;
  std::optional<float> value3;
  std::optional<bool> flag4;
};
struct ServerMessage8137Map {
  using Native = ServerMessage8137Notice;
  using Table = schema::ServerMessage8137;
  static constexpr const char* kName = "ServerMessage8137";
  // The byte at field 2 fills the bool flag2; value3 and flag4 are optional members, set from
  // fields 3 and 4.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_BYTE_2, &Table::byte_2, &Native::flag2),
      Field(Table::VT_VALUE_3, &Table::value_3, &Native::value3),
      Field(Table::VT_FLAG_4, &Table::flag_4, &Native::flag4),
  };
};

struct ServerMessage8148Notice {
  std::uint64_t scheduleToken = 0;
  std::uint64_t nodeToken = 0;
  bool flag = false;
};
struct ServerMessage8148Map {
  using Native = ServerMessage8148Notice;
  using Table = schema::ServerMessage8148;
  static constexpr const char* kName = "ServerMessage8148";
  // Schedule token, node token and a flag; none required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_SCHEDULE_TOKEN, &Table::schedule_token, &Native::scheduleToken),
      Field(Table::VT_NODE_TOKEN, &Table::node_token, &Native::nodeToken),
      Field(Table::VT_FLAG_2, &Table::flag_2, &Native::flag),
  };
};
// A track of a job source, as the three source-track messages carry parts of it.
struct SourceTrackNotice {
  // recording, job, source and token are filled by every source-track map through
  // SourceTrackKeyFields. Which of the other members are read depends on the message.
  std::uint64_t recording = 0;
  std::uint64_t job = 0;
  std::uint64_t source = 0;
  std::uint64_t token = 0;
  // trackid and parameters are read only by the addition.
  std::uint32_t trackid = 0;
  std::vector<std::string> parameters;
  // state and error are read by the addition and by the state change.
  std::uint8_t state = 0;
  std::string error;
  // Read by the addition and by the active-parameters change.
  std::vector<std::string> activeparameters;
  std::uint64_t value = 0;  // field 4 of the state change
};

// The four keys in the order the tables number them, shared by the three maps below.
template <class T>
constexpr auto SourceTrackKeyFields() {
  return FieldList{
      Field(T::VT_RECORDING_TOKEN, &T::recording_token, &SourceTrackNotice::recording),
      Field(T::VT_JOB_TOKEN, &T::job_token, &SourceTrackNotice::job),
      Field(T::VT_SOURCE_TOKEN, &T::source_token, &SourceTrackNotice::source),
      Field(T::VT_TOKEN, &T::token, &SourceTrackNotice::token),
  };
}

struct SourceTrackAddedMap {
  using Native = SourceTrackNotice;
  using Table = schema::RecordingJobSourceTrackAdded;
  static constexpr const char* kName = "RecordingJobSourceTrackAdded";
  // The addition reads every member except value.
  static constexpr auto kFields = ConcatFields(
      SourceTrackKeyFields<Table>(),
      FieldList{
          Field(Table::VT_TRACK_ID, &Table::track_id, &SourceTrackNotice::trackid),
          Field(Table::VT_PARAMETERS, &Table::parameters, &SourceTrackNotice::parameters),
          Field(Table::VT_STATE, &Table::state, &SourceTrackNotice::state),
          Field(Table::VT_ERROR, &Table::error, &SourceTrackNotice::error),
          Field(Table::VT_ACTIVE_PARAMETERS, &Table::active_parameters, &SourceTrackNotice::activeparameters),
      });
};

struct SourceTrackActiveParametersMap {
  using Native = SourceTrackNotice;
  using Table = schema::RecordingJobSourceTrackActiveParametersChanged;
  static constexpr const char* kName = "RecordingJobSourceTrackActiveParametersChanged";
  // Only the active parameters are read after the keys; trackid, parameters, state and error are
  // not.
  static constexpr auto kFields = ConcatFields(
      SourceTrackKeyFields<Table>(),
      FieldList{Field(Table::VT_ACTIVE_PARAMETERS, &Table::active_parameters, &SourceTrackNotice::activeparameters)});
};

struct SourceTrackStateMap {
  using Native = SourceTrackNotice;
  using Table = schema::RecordingJobSourceTrackStateChanged;
  static constexpr const char* kName = "RecordingJobSourceTrackStateChanged";
  // value comes from field 4, between the keys and the state; parameters are not read.
  static constexpr auto kFields = ConcatFields(
      SourceTrackKeyFields<Table>(), FieldList{
                                         Field(Table::VT_NUMBER_4, &Table::number_4, &SourceTrackNotice::value),
                                         Field(Table::VT_STATE, &Table::state, &SourceTrackNotice::state),
                                         Field(Table::VT_ERROR, &Table::error, &SourceTrackNotice::error),
                                     });
};

// TRACKADDED, TRACKCHANGED and TRACKREMOVED: a recording track without its 16-byte records, with the
// recording's token and a value of the message's own (field 17; field 2 of the removal).
struct TrackNotice {
  std::uint64_t value = 0;
  std::uint64_t recording = 0;
  std::uint32_t id = 0;
  std::string token;
  std::uint8_t tracktype = 0;
  std::string description;
  bool fixedfiles = false;
  bool digitalsignatures = false;
  bool encrypt = false;
  std::uint32_t flushfrequency = 0;
  bool recordonevent = false;
  std::uint32_t preevent = 0;
  std::uint32_t postevent = 0;
  std::vector<std::uint64_t> files;
  std::vector<CodecIndex> codecs;
  // Read from field 13 or, when the body lacks that field, rebuilt from fields 11 and 12 by
  // AfterRead.
  std::vector<UlongPair> pairs;
};

// Fields 11 and 12 hold the one pair of a sender that knows no list: without field 13 they are the
// list. Written, they repeat the list's last pair.
template <class T>
struct TrackNoticeMap {
  using Native = TrackNotice;
  using Table = T;
  static constexpr const char* kName = "Track message";
  // Supplies field 11 when writing: the first element of the last pair, or 0 for an empty list.
  // Example: pairs {(1,2),(3,4)} give 3 here.
  static std::uint64_t LastFirst(const TrackNotice& t) { return t.pairs.empty() ? 0 : t.pairs.back().first; }
  // The matching second element for field 12: 4 for the example above, or 0 for an empty list.
  static std::uint64_t LastSecond(const TrackNotice& t) { return t.pairs.empty() ? 0 : t.pairs.back().second; }
  // Fields 11 and 12 map to Computed values rather than to members, so TrackNotice has no member
  // of its own for them; on reading, only AfterRead uses them.
  static constexpr auto kFields = FieldList{
      Field(T::VT_RECORDING_TOKEN, &T::recording_token, &TrackNotice::recording),
      Field(T::VT_ID, &T::id, &TrackNotice::id),
      Field(T::VT_TOKEN, &T::token, &TrackNotice::token),
      Field(T::VT_TRACK_TYPE, &T::track_type, &TrackNotice::tracktype),
      Field(T::VT_DESCRIPTION, &T::description, &TrackNotice::description),
      Field(T::VT_FIXED_FILES, &T::fixed_files, &TrackNotice::fixedfiles),
      Field(T::VT_DIGITAL_SIGNATURES, &T::digital_signatures, &TrackNotice::digitalsignatures),
      Field(T::VT_ENCRYPT, &T::encrypt, &TrackNotice::encrypt),
      Field(T::VT_FLUSH_FREQUENCY, &T::flush_frequency, &TrackNotice::flushfrequency),
      Field(T::VT_FILES, &T::files, &TrackNotice::files),
      Field(T::VT_CODECS, &T::codecs, &TrackNotice::codecs),
      Field(T::VT_PAIR_FIRST, &T::pair_first, Computed<std::uint64_t>(&LastFirst)),
      Field(T::VT_PAIR_SECOND, &T::pair_second, Computed<std::uint64_t>(&LastSecond)),
      Field(T::VT_PAIRS, &T::pairs, &TrackNotice::pairs),
      Field(T::VT_RECORD_ON_EVENT, &T::record_on_event, &TrackNotice::recordonevent),
      Field(T::VT_PRE_EVENT_TIME, &T::pre_event_time, &TrackNotice::preevent),
      Field(T::VT_POST_EVENT_TIME, &T::post_event_time, &TrackNotice::postevent),
      Field(T::VT_NUMBER_17, &T::number_17, &TrackNotice::value),
  };
  // Acts only when pairs() is null, that is, when field 13 is absent, replacing pairs with exactly
  // one pair built from fields 11 and 12. Example: pair_first 7 and pair_second 9 give pairs
  // {(7,9)}. A present but empty field 13 leaves pairs empty, since its pointer is not null.
  static void AfterRead(const T& table, TrackNotice& out) {
    if (table.pairs() == nullptr) out.pairs.assign(1, UlongPair(table.pair_first(), table.pair_second()));
  }
};

struct TrackRemovedMap {
  using Native = TrackNotice;
  using Table = schema::TrackRemoved;
  static constexpr const char* kName = "TrackRemoved";
  // The removal reads recording, id and, from node_token, value; the rest of TrackNotice is not
  // read.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &TrackNotice::recording),
      Field(Table::VT_ID, &Table::id, &TrackNotice::id),
      Field(Table::VT_NODE_TOKEN, &Table::node_token, &TrackNotice::value),
  };
};

// A codec of a recording track: the track, then the members of a CodecIndex (the removal reads its id only).
struct CodecNotice {
  std::uint64_t recording = 0;
  std::uint32_t trackid = 0;
  // Read by both codec maps, since the removal carries the key and this id only.
  std::uint64_t id = 0;
  std::uint8_t codec = 0;
  std::string parameters;
  // Field 5 of the addition.
  std::uint64_t value = 0;
};

// kWholeCodec selects the field set. true gives the three keys plus codec, parameters and value
// (the addition); false gives the keys only (the removal).
template <class T, bool kWholeCodec>
struct CodecNoticeMap {
  using Native = CodecNotice;
  using Table = T;
  static constexpr const char* kName = "Codec message";
  static constexpr auto kFields = [] {
    const auto key = FieldList{
        Field(T::VT_RECORDING_TOKEN, &T::recording_token, &CodecNotice::recording),
        Field(T::VT_TRACK_ID, &T::track_id, &CodecNotice::trackid),
        Field(T::VT_CODEC_ID, &T::codec_id, &CodecNotice::id),
    };
    // Discarding the other branch means T::codec, T::parameters and T::number_5 are named only
    // when kWholeCodec is true.
    if constexpr (kWholeCodec) {
      return ConcatFields(key, FieldList{
                                   Field(T::VT_CODEC, &T::codec, &CodecNotice::codec),
                                   Field(T::VT_PARAMETERS, &T::parameters, &CodecNotice::parameters),
                                   Field(T::VT_NUMBER_5, &T::number_5, &CodecNotice::value),
                               });
    } else {
      return key;
    }
  }();
};

// ---- Displays ---------------------------------------------------------------------------------------

// DISPLAYADDED and DISPLAYCHANGED: a display's token and its three texts, which must all be there.
template <class T>
struct DisplayNoticeMap {
  using Native = Display;
  using Table = T;
  static constexpr const char* kName = "Display message";
  // The three texts are marked required and the token is not, so a missing text rather than a
  // missing token makes the body raise nothing.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &Display::token),
      Field(T::VT_NAME, &T::name, &Display::text1, kRequired),
      Field(T::VT_TEXT_2, &T::text_2, &Display::text2, kRequired),
      Field(T::VT_ADDRESS, &T::address, &Display::text3, kRequired),
  };
};

struct DisplayPaneNotice {
  std::uint64_t display = 0;
  std::uint64_t layout = 0;
  std::uint64_t pane = 0;
  std::uint8_t state = 0;
  std::string status;
  std::uint64_t value = 0;
  std::uint64_t recording = 0;
  std::uint32_t number = 0;
};

struct DisplayPaneChangedMap {
  using Native = DisplayPaneNotice;
  using Table = schema::DisplayPaneChanged;
  static constexpr const char* kName = "DisplayPaneChanged";
  // Eight plain fields in field order, none required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_DISPLAY_TOKEN, &Table::display_token, &DisplayPaneNotice::display),
      Field(Table::VT_LAYOUT_TOKEN, &Table::layout_token, &DisplayPaneNotice::layout),
      Field(Table::VT_PANE_TOKEN, &Table::pane_token, &DisplayPaneNotice::pane),
      Field(Table::VT_STATE, &Table::state, &DisplayPaneNotice::state),
      Field(Table::VT_STATUS, &Table::status, &DisplayPaneNotice::status),
      Field(Table::VT_NUMBER_5, &Table::number_5, &DisplayPaneNotice::value),
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &DisplayPaneNotice::recording),
      Field(Table::VT_NUMBER_7, &Table::number_7, &DisplayPaneNotice::number),
  };
};

// DISPLAYSTATECHANGED read into a display's token and state members. A body without the state reports a
// display that is not connected: the name of connection state 0 as its status, everything else 0 or
// empty. A state without status reports the empty status.
struct DisplayStateChangedMap {
  using Native = Display;
  using Table = schema::DisplayStateChanged;
  static constexpr const char* kName = "DisplayStateChanged";
  // The state sub-table is read through DisplayStateOfDisplayMap into the whole Display (kWhole)
  // rather than into one member.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Display::token),
      Field(Table::VT_STATE, &Table::state, With<DisplayStateOfDisplayMap>(kWhole)),
  };
  // Changes something only when the state sub-table is absent: it then sets text4 to the enum name
  // that flatbuffers gives ConnectionState::Disconnected. A present state leaves the Display as
  // read.
  static void AfterRead(const Table& table, Display& out) {
    if (table.state() == nullptr) out.text4 = schema::EnumNameConnectionState(schema::ConnectionState::Disconnected);
  }
};

// ---- Layouts, maps, the server's name and location, the GUI order -----------------------------------

struct LayoutNameChangedMap {
  using Native = TokenText;
  using Table = schema::LayoutNameChanged;
  static constexpr const char* kName = "LayoutNameChanged";
  // The layout's token and new name fill the two members of TokenText.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &TokenText::token),
      Field(Table::VT_NAME, &Table::name, &TokenText::text),
  };
};

struct NameChangedMap {
  using Native = TokenText;
  using Table = schema::NameChanged;
  static constexpr const char* kName = "NameChanged";
  // Only the name is read; TokenText::token is not mapped here.
  static constexpr auto kFields = FieldList{Field(Table::VT_NAME, &Table::name, &TokenText::text)};
};

// The server's location: a time and, when the body has them, the two coordinates.
struct LocationNotice {
  std::uint64_t time = 0;
  std::optional<LatLong> latlong;
};

struct LocationChangedMap {
  using Native = LocationNotice;
  using Table = schema::LocationChanged;
  static constexpr const char* kName = "LocationChanged";
  // lat_long fills an optional member, so the two coordinates arrive together or not at all.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TIME, &Table::time, &LocationNotice::time),
      Field(Table::VT_LAT_LONG, &Table::lat_long, &LocationNotice::latlong),
  };
};

// The four GUI order lists, each element a (token, order) pair; the signed order travels bit for bit.
struct GuiOrder {
  // list0 to list3 come from list_0 to list_3, in that order.
  std::vector<UlongPair> list0;
  std::vector<UlongPair> list1;
  std::vector<UlongPair> list2;
  std::vector<UlongPair> list3;
};

struct GuiOrderEntryMap {
  using Native = UlongPair;
  using Table = schema::GuiOrderEntry;
  static constexpr const char* kName = "GuiOrderEntry";
  // token fills UlongPair::first and order fills second.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &UlongPair::first),
      Field(Table::VT_ORDER, &Table::order, &UlongPair::second),
  };
};

struct GuiOrderChangedMap {
  using Native = GuiOrder;
  using Table = schema::GuiOrderChanged;
  static constexpr const char* kName = "GuiOrderChanged";
  // Each list names GuiOrderEntryMap through With, so its elements are read with that map's token
  // and order fields; no list is required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_LIST_0, &Table::list_0, With<GuiOrderEntryMap>(&GuiOrder::list0)),
      Field(Table::VT_LIST_1, &Table::list_1, With<GuiOrderEntryMap>(&GuiOrder::list1)),
      Field(Table::VT_LIST_2, &Table::list_2, With<GuiOrderEntryMap>(&GuiOrder::list2)),
      Field(Table::VT_LIST_3, &Table::list_3, With<GuiOrderEntryMap>(&GuiOrder::list3)),
  };
};

// ---- Schedules and mail servers ---------------------------------------------------------------------

// A schedule as its messages pass it: a value of its own (field 1) ahead of the token, and one flag per
// byte of field 3, set when the byte is not 0. A schedule without field 3 raises nothing.
struct ScheduleNotice {
  std::uint64_t value = 0;
  std::uint64_t token = 0;
  std::string name;
  // One entry per byte of field 3, in byte order; for example, bytes {0, 5, 0} give {false, true,
  // false}.
  std::vector<bool> flags;
  bool flag = false;
};

struct ScheduleNoticeMap {
  using Native = ScheduleNotice;
  using Table = schema::Schedule;
  static constexpr const char* kName = "Schedule";
  // Listed in wire order, so token (field 0) comes before value (field 1) although ScheduleNotice
  // declares value first. bytes_3 is the one required field.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &ScheduleNotice::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &ScheduleNotice::value),
      Field(Table::VT_TEXT_2, &Table::text_2, &ScheduleNotice::name),
      Field(Table::VT_BYTES_3, &Table::bytes_3, &ScheduleNotice::flags, kRequired),
      Field(Table::VT_FLAG_4, &Table::flag_4, &ScheduleNotice::flag),
  };
};

// A mail server as its messages pass it: a value of its own (field 1) ahead of the server's members.
struct SmtpServerNotice : SmtpServer {
  // Field 1 of the server table; the inherited SmtpServer members come from fields 0 and 2 to 8.
  std::uint64_t value = 0;
};

struct SmtpServerNoticeMap {
  using Native = SmtpServerNotice;
  using Table = schema::SmtpServer;
  static constexpr const char* kName = "SmtpServer";
  // port comes from number_4, and texts 2, 3 and 5 to 8 fill text1 to text6 in order; nothing is
  // required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &SmtpServerNotice::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &SmtpServerNotice::value),
      Field(Table::VT_TEXT_2, &Table::text_2, &SmtpServerNotice::text1),
      Field(Table::VT_TEXT_3, &Table::text_3, &SmtpServerNotice::text2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &SmtpServerNotice::port),
      Field(Table::VT_TEXT_5, &Table::text_5, &SmtpServerNotice::text3),
      Field(Table::VT_TEXT_6, &Table::text_6, &SmtpServerNotice::text4),
      Field(Table::VT_TEXT_7, &Table::text_7, &SmtpServerNotice::text5),
      Field(Table::VT_TEXT_8, &Table::text_8, &SmtpServerNotice::text6),
  };
};

// ---- The maps of notifications.def that need more than one template argument -----------------------

using BookmarkAddedMap = RecordOf<schema::BookmarkAdded, &schema::BookmarkAdded::bookmark, Bookmark>;
using BookmarkChangedMap = RecordOf<schema::BookmarkChanged, &schema::BookmarkChanged::bookmark, Bookmark>;
using BookmarkRemovedMap = RemovedTokenMap<schema::BookmarkRemoved, &schema::BookmarkRemoved::id>;
using ClipAddedMap = RecordOf<schema::ClipAdded, &schema::ClipAdded::clip, Clip>;
using EventActionAddedMap = RecordOf<schema::EventActionAdded, &schema::EventActionAdded::event_action, EventAction>;
using EventActionChangedMap =
    RecordOf<schema::EventActionChanged, &schema::EventActionChanged::event_action, EventAction>;
using EventActionRemovedMap =
    RemovedTokenMap<schema::EventActionRemoved, &schema::EventActionRemoved::event_action_token>;
using LayoutAddedMap = RecordOf<schema::LayoutAdded, &schema::LayoutAdded::layout, Layout>;
using LayoutChangedMap = RecordOf<schema::LayoutChanged, &schema::LayoutChanged::layout, Layout>;
using LdapChangedMap = RecordOf<schema::LdapChanged, &schema::LdapChanged::ldap, Ldap>;
using MqttChangedMap = RecordOf<schema::MqttChanged, &schema::MqttChanged::mqtt, Mqtt>;
using NodeAddedMap = RecordOf<schema::NodeAdded, &schema::NodeAdded::node, Node>;
using NodeChangedMap = RecordOf<schema::NodeChanged, &schema::NodeChanged::node, Node>;
using CodecAddedMap = CodecNoticeMap<schema::RecordingTrackCodecAdded, true>;
using CodecRemovedMap = CodecNoticeMap<schema::RecordingTrackCodecRemoved, false>;
using RtmpOutputAddedMap = RecordOf<schema::RtmpOutputAdded, &schema::RtmpOutputAdded::rtmp_output, RtmpOutput>;
using RtmpOutputChangedMap = RecordOf<schema::RtmpOutputChanged, &schema::RtmpOutputChanged::rtmp_output, RtmpOutput>;
using RtmpOutputRemovedMap = RemovedTokenMap<schema::RtmpOutputRemoved, &schema::RtmpOutputRemoved::rtmp_output_token>;
using ScheduleAddedMap = RecordMessageMap<schema::ScheduleAdded, &schema::ScheduleAdded::schedule, ScheduleNoticeMap>;
using ScheduleChangedMap =
    RecordMessageMap<schema::ScheduleChanged, &schema::ScheduleChanged::schedule, ScheduleNoticeMap>;
using ScheduleRemovedMap = RemovedTokenMap<schema::ScheduleRemoved, &schema::ScheduleRemoved::schedule_token>;
using SmtpServerAddedMap =
    RecordMessageMap<schema::SmtpServerAdded, &schema::SmtpServerAdded::smtp_server, SmtpServerNoticeMap>;
using SmtpServerChangedMap =
    RecordMessageMap<schema::SmtpServerChanged, &schema::SmtpServerChanged::smtp_server, SmtpServerNoticeMap>;
using SmtpServerRemovedMap = RemovedTokenMap<schema::SmtpServerRemoved, &schema::SmtpServerRemoved::smtp_server_token>;

}  // namespace tavorin::client
