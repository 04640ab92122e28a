#pragma once
// Table maps of the pushed messages' bodies: the removal bodies that carry only a token, the media
// frames' header tables and the messages whose records exist only as notification arguments.
// Stateless; usable from any thread.
#include <cstdint>
#include <optional>
#include <span>

#include "client/notification_records.hpp"
#include "client/records_state.hpp"
#include "client/table_map.hpp"
#include "frames_generated.h"
#include "items_generated.h"
#include "lists_generated.h"
#include "notices_generated.h"
#include "objects_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"

namespace tavorin::client {

struct RemovedToken {
  std::uint64_t token = 0;
};

// Every removal table keeps the token in field 0.
template <class RemovalTable>
struct RemovedTokenMap {
  using Native = RemovedToken;
  using Table = RemovalTable;
  static constexpr const char* kName = "Removed";
  static constexpr auto kFields = std::tuple{Field(Table::VT_TOKEN, &Table::token, &RemovedToken::token)};
};

// ---- Media frames -------------------------------------------------------------------------------------
// The header tables of the media frames, read in place: the lists are views into the received body, so
// a frame reaches its notification without a copy. The builders take the same records (fake peers).

// H264, H265, MPEG4 and the three analytics kinds.
struct VideoFrameHeader {
  std::uint64_t number0 = 0;
  std::uint64_t number1 = 0;
  std::uint64_t number2 = 0;
  bool keyframe = false;
  std::uint64_t number4 = 0;
  std::int64_t number5 = 0;
  float value6 = 0.0f;
  std::span<const std::uint8_t> extradata;
  bool flag8 = false;                    // H265 only
  std::span<const std::int32_t> values;  // H264 (field 8) and H265 (field 9)
  std::uint16_t format = 0;              // the analytics kinds (field 8); absent reads 1
};

// The fields 0 to 7 that the video and analytics kinds share.
template <class T>
constexpr auto VideoFrameFields() {
  return std::tuple{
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

struct H264FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::H264Frame;
  static constexpr const char* kName = "H264Frame";
  static constexpr auto kFields =
      std::tuple_cat(VideoFrameFields<Table>(), std::tuple{Field(Table::VT_LIST_8, &Table::list_8, &Native::values)});
};

struct H265FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::H265Frame;
  static constexpr const char* kName = "H265Frame";
  static constexpr auto kFields =
      std::tuple_cat(VideoFrameFields<Table>(), std::tuple{Field(Table::VT_FLAG_8, &Table::flag_8, &Native::flag8),
                                                           Field(Table::VT_LIST_9, &Table::list_9, &Native::values)});
};

struct Mpeg4FrameMap {
  using Native = VideoFrameHeader;
  using Table = schema::Mpeg4Frame;
  static constexpr const char* kName = "Mpeg4Frame";
  static constexpr auto kFields = VideoFrameFields<Table>();
};

// METADATAFRAME, OBJECTDETECTORFRAME, CORALDETECTORFRAME.
template <class T>
struct AnalyticsFrameMap {
  using Native = VideoFrameHeader;
  using Table = T;
  static constexpr const char* kName = "AnalyticsFrame";
  static constexpr auto kFields =
      std::tuple_cat(VideoFrameFields<Table>(), std::tuple{Field(T::VT_NUMBER_8, &T::number_8, &Native::format)});
};

// PCMU, G726, PCMA, WHISPER and AUDIOCLASSIFICATION.
struct AudioFrameHeader {
  std::uint64_t number0 = 0;
  std::uint64_t number1 = 0;
  std::uint64_t number2 = 0;
  std::uint64_t number3 = 0;
  std::int64_t number4 = 0;
  float value5 = 0.0f;
  std::span<const std::uint8_t> extradata;
  std::uint16_t format = 0;  // WHISPER and AUDIOCLASSIFICATION (field 7); absent reads 1
};

template <class T>
constexpr auto AudioFrameFields() {
  return std::tuple{
      Field(T::VT_NUMBER_0, &T::number_0, &AudioFrameHeader::number0),
      Field(T::VT_NUMBER_1, &T::number_1, &AudioFrameHeader::number1),
      Field(T::VT_NUMBER_2, &T::number_2, &AudioFrameHeader::number2),
      Field(T::VT_NUMBER_3, &T::number_3, &AudioFrameHeader::number3),
      Field(T::VT_NUMBER_4, &T::number_4, &AudioFrameHeader::number4),
      Field(T::VT_VALUE_5, &T::value_5, &AudioFrameHeader::value5),
      Field(T::VT_BYTES_6, &T::bytes_6, &AudioFrameHeader::extradata),
  };
}

template <class T>
struct AudioFrameMap {
  using Native = AudioFrameHeader;
  using Table = T;
  static constexpr const char* kName = "AudioFrame";
  static constexpr auto kFields = AudioFrameFields<Table>();
};

template <class T>
struct ClassifiedAudioFrameMap {
  using Native = AudioFrameHeader;
  using Table = T;
  static constexpr const char* kName = "ClassifiedAudioFrame";
  static constexpr auto kFields =
      std::tuple_cat(AudioFrameFields<Table>(), std::tuple{Field(T::VT_NUMBER_7, &T::number_7, &Native::format)});
};

struct JpegFrameHeader {
  std::uint64_t number0 = 0;
  std::uint64_t number1 = 0;
  std::uint64_t number2 = 0;
  std::uint64_t number3 = 0;
  std::int64_t number4 = 0;
  float value5 = 0.0f;
  std::span<const std::uint8_t> extradata;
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Native::number2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Native::number3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Native::number4),
      Field(Table::VT_VALUE_5, &Table::value_5, &Native::value5),
      Field(Table::VT_BYTES_6, &Table::bytes_6, &Native::extradata),
      Field(Table::VT_NUMBER_7, &Table::number_7, &Native::number7),
      Field(Table::VT_NUMBER_8, &Table::number_8, &Native::number8),
      Field(Table::VT_BYTE_9, &Table::byte_9, &Native::byte9),
      Field(Table::VT_BYTE_10, &Table::byte_10, &Native::byte10),
      Field(Table::VT_BYTE_11, &Table::byte_11, &Native::byte11),
      Field(Table::VT_BYTE_12, &Table::byte_12, &Native::byte12),
      Field(Table::VT_BYTES_13, &Table::bytes_13, &Native::quanttable1),
      Field(Table::VT_BYTES_14, &Table::bytes_14, &Native::quanttable2),
  };
};

// A JPEG quantisation table is passed only when it holds exactly its 64 entries; any other length is
// passed as null rather than truncated or padded.
inline constexpr std::size_t kJpegTableSize = 64;
inline const std::uint8_t* JpegTable(std::span<const std::uint8_t> table) {
  return table.size() == kJpegTableSize ? table.data() : nullptr;
}

// ---- Logs, statistics, searches and the numbered notices ----------------------------------------------
// Records that exist only as notification arguments, and the maps of pushed tables onto records that
// other messages already use. A field marked required makes a body without it raise nothing.

// A log line with the keys of what it belongs to; the log sub-table and its text are required.
struct KeyedLogMessage {
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
  std::uint64_t key2 = 0;
  std::uint64_t key3 = 0;
  std::int32_t track = 0;
  LogMessage message;
};

struct RecordingLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingLogMessage;
  static constexpr const char* kName = "RecordingLogMessage";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Native::key0),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

struct RecordingJobLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingJobLogMessage;
  static constexpr const char* kName = "RecordingJobLogMessage";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_TOKEN, &Table::token, &Native::key1),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

struct RecordingJobSourceTrackLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingJobSourceTrackLogMessage;
  static constexpr const char* kName = "RecordingJobSourceTrackLogMessage";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_JOB_TOKEN, &Table::job_token, &Native::key1),
      Field(Table::VT_SOURCE_TOKEN, &Table::source_token, &Native::key2),
      Field(Table::VT_TOKEN, &Table::token, &Native::key3),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

struct RecordingTrackLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::RecordingTrackLogMessage;
  static constexpr const char* kName = "RecordingTrackLogMessage";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &Native::key0),
      Field(Table::VT_ID, &Table::id, &Native::track),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

struct PluginLogMessageMap {
  using Native = KeyedLogMessage;
  using Table = schema::PluginLogMessage;
  static constexpr const char* kName = "PluginLogMessage";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Native::key0),
      Field(Table::VT_MESSAGE, &Table::message, &Native::message, kRequired),
  };
};

// Pushed hardware statistics: a device without its identifier (field 4) or its first text (field 0) is
// left out, an entry of the second list only when it lacks its first text.
struct HardwareStatsDeviceNoticeMap {
  using Native = HardwareStatsDevice;
  using Table = schema::HardwareStatsEntryA;
  static constexpr const char* kName = "HardwareStatsEntryA";
  static constexpr bool kSkipIncomplete = true;
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text2, kRequired),
      Field(Table::VT_VALUE_1, &Table::value_1, &Native::value1),
      Field(Table::VT_VALUE_2, &Table::value_2, &Native::value2),
      Field(Table::VT_VALUE_3, &Table::value_3, &Native::value3),
      Field(Table::VT_ID, &Table::id, &Native::text1, kRequired),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Native::flag),
      Field(Table::VT_LIST_6, &Table::list_6, &Native::samples),
  };
};

struct HardwareStatsEntryNoticeMap {
  using Native = HardwareStatsEntry;
  using Table = schema::HardwareStatsEntryB;
  static constexpr const char* kName = "HardwareStatsEntryB";
  static constexpr bool kSkipIncomplete = true;
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::value1),
      Field(Table::VT_ENTRIES_1, &Table::entries_1, With<HardwareStatsDeviceNoticeMap>(&Native::devices)),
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TIME, &Table::time, &Native::time),
      Field(Table::VT_FILES, &Table::files, &Native::files),
  };
};

// FINDMOTIONEND, FINDOBJECTEND.
struct SearchEnd {
  std::uint64_t token = 0;
  std::int64_t number = 0;
};
template <class T>
struct SearchEndMap {
  using Native = SearchEnd;
  using Table = T;
  static constexpr const char* kName = "SearchEnd";
  static constexpr auto kFields = std::tuple{
      Field(T::VT_TOKEN, &T::token, &Native::token),
      Field(T::VT_NUMBER_1, &T::number_1, &Native::number),
  };
};

// FINDMOTIONPROGRESS, FINDOBJECTPROGRESS.
struct SearchProgress {
  std::uint64_t token = 0;
  float progress = 0.0f;
};
template <class T>
struct SearchProgressMap {
  using Native = SearchProgress;
  using Table = T;
  static constexpr const char* kName = "SearchProgress";
  static constexpr auto kFields = std::tuple{
      Field(T::VT_TOKEN, &T::token, &Native::token),
      Field(T::VT_PROGRESS, &T::progress, &Native::progress),
  };
};

struct MotionResult {
  std::uint64_t token = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct MotionResultMap {
  using Native = MotionResult;
  using Table = schema::FindMotionResult;
  static constexpr const char* kName = "FindMotionResult";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_START, &Table::start, &Native::start),
      Field(Table::VT_END, &Table::end, &Native::end),
  };
};

struct ObjectResult {
  std::uint64_t token = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_ADDRESSES, &Table::addresses, &Native::addresses, kRequired),
      Field(Table::VT_SCOPES, &Table::scopes, &Native::scopes),
  };
};

// One text; for some messages the text is required.
struct TextNotice {
  std::string text;
};
template <class T, Presence P = Presence::kOptional>
struct TextNoticeMap {
  using Native = TextNotice;
  using Table = T;
  static constexpr const char* kName = "TextNotice";
  static constexpr auto kFields = std::tuple{Field(T::VT_TEXT_0, &T::text_0, &Native::text, P)};
};
using ServerMessage8100Map = TextNoticeMap<schema::ServerMessage8100, Presence::kRequired>;
using ServerMessage8117Map = TextNoticeMap<schema::ServerMessage8117, Presence::kRequired>;
struct ServerMessage8089Map {
  using Native = TextNotice;
  using Table = schema::ServerMessage8089;
  static constexpr const char* kName = "ServerMessage8089";
  static constexpr auto kFields = std::tuple{Field(Table::VT_ID, &Table::id, &Native::text, kRequired)};
};

struct TextListNotice {
  std::vector<std::string> texts;
};
struct ServerMessage8076Map {
  using Native = TextListNotice;
  using Table = schema::ServerMessage8076;
  static constexpr const char* kName = "ServerMessage8076";
  static constexpr auto kFields = std::tuple{Field(Table::VT_TEXT_LIST_0, &Table::text_list_0, &Native::texts)};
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
  static constexpr auto kFields = std::tuple{Field(T::VT_NUMBER_0, &T::number_0, &Native::number)};
};

struct ServerMessage8000Notice {
  std::uint64_t token = 0;
  std::int64_t number1 = 0;
  std::int16_t number2 = 0;
};
struct ServerMessage8000Map {
  using Native = ServerMessage8000Notice;
  using Table = schema::ServerMessage8000;
  static constexpr const char* kName = "ServerMessage8000";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_TRACK_ID, &Table::track_id, &Native::track),
      Field(Table::VT_START, &Table::start, &Native::start),
      Field(Table::VT_END, &Table::end, &Native::end),
  };
};
// 0 stands for "none" in the fields that 8042 passes as optionals.
inline std::optional<std::uint64_t> NonZero(std::uint64_t value) {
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
template <>
struct TableMap<ServerMessage8067Value> {
  using Native = ServerMessage8067Value;
  using Table = schema::ServerMessage8067Pair;
  static constexpr const char* kName = "ServerMessage8067Pair";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::value),
  };
};
template <>
struct TableMap<ServerMessage8067Entry> {
  using Native = ServerMessage8067Entry;
  using Table = schema::ServerMessage8067Entry;
  static constexpr const char* kName = "ServerMessage8067Entry";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::token),
      Field(Table::VT_PAIRS_1, &Table::pairs_1, &Native::values),
  };
};
struct ServerMessage8067Map {
  using Native = ServerMessage8067Notice;
  using Table = schema::ServerMessage8067;
  static constexpr const char* kName = "ServerMessage8067";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::token),
      Field(Table::VT_ENTRIES_1, &Table::entries_1, &Native::entries),
  };
};

// A time, a state and a text (8074); a state and a text (8097, 8129).
struct StateTextNotice {
  std::int64_t time = 0;
  std::int8_t state = 0;
  std::string message;
};
template <class T>
struct StateTextNoticeMap {
  using Native = StateTextNotice;
  using Table = T;
  static constexpr const char* kName = "StateTextNotice";
  static constexpr auto kFields = std::tuple{
      Field(T::VT_STATE, &T::state, &Native::state),
      Field(T::VT_MESSAGE, &T::message, &Native::message),
  };
};
struct ServerMessage8074Map {
  using Native = StateTextNotice;
  using Table = schema::ServerMessage8074;
  static constexpr const char* kName = "ServerMessage8074";
  static constexpr auto kFields = std::tuple{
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
template <>
struct TableMap<ServerMessage8077Item> {
  using Native = ServerMessage8077Item;
  using Table = schema::ServerMessage8077Item;
  static constexpr const char* kName = "ServerMessage8077Item";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number0),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number1),
      Field(Table::VT_VALUE_2, &Table::value_2, &Native::value2),
      Field(Table::VT_VALUE_3, &Table::value_3, &Native::value3),
      Field(Table::VT_VALUE_4, &Table::value_4, &Native::value4),
      Field(Table::VT_VALUE_5, &Table::value_5, &Native::value5),
      Field(Table::VT_VALUE_6, &Table::value_6, &Native::value6),
  };
};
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
  static constexpr const char* kName = "ServerMessage8077";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(T::VT_ID, &T::id, &Native::text1, kRequired),
      Field(T::VT_TEXT_1, &T::text_1, &Native::text2, kRequired),
      Field(T::VT_NUMBER_2, &T::number_2, &Native::flag),
  };
};

struct ServerMessage8098Map {
  using Native = MediaProfile;
  using Table = schema::ServerMessage8098;
  static constexpr const char* kName = "ServerMessage8098";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TEXT_0, &Table::text_0, &Native::text1),
      Field(Table::VT_TEXT_1, &Table::text_1, &Native::text2),
  };
};

// Each optional is set exactly when its sub-table is present.
struct ServerMessage8101Map {
  using Native = Item8101Record;
  using Table = schema::ServerMessage8101;
  static constexpr const char* kName = "ServerMessage8101";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number)};
};

struct FlagNotice {
  bool flag = false;
};
struct ServerMessage8110Map {
  using Native = FlagNotice;
  using Table = schema::ServerMessage8110;
  static constexpr const char* kName = "ServerMessage8110";
  static constexpr auto kFields = std::tuple{Field(Table::VT_FLAG_0, &Table::flag_0, &Native::flag)};
};
struct ServerMessage8127Map {
  using Native = FlagNotice;
  using Table = schema::ServerMessage8127;
  static constexpr const char* kName = "ServerMessage8127";
  static constexpr auto kFields = std::tuple{Field(Table::VT_ENABLED, &Table::enabled, &Native::flag)};
};

struct ServerMessage8112Map {
  using Native = ByteIntTriple;
  using Table = schema::ServerMessage8112;
  static constexpr const char* kName = "ServerMessage8112";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Native::number),
      Field(Table::VT_STATUS, &Table::status, &Native::status),
  };
};

struct ServerMessage8124Notice {
  std::uint64_t number0 = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::uint8_t byte3 = 0;
  std::uint64_t number4 = 0;
};
struct ServerMessage8124Map {
  using Native = ServerMessage8124Notice;
  using Table = schema::ServerMessage8124;
  static constexpr const char* kName = "ServerMessage8124";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{Field(Table::VT_LIST_0, &Table::list_0, &Native::values)};
};

struct IOListNotice {
  std::vector<IO> items;
};
struct ServerMessage8128Map {
  using Native = IOListNotice;
  using Table = schema::ServerMessage8128;
  static constexpr const char* kName = "ServerMessage8128";
  static constexpr auto kFields = std::tuple{Field(Table::VT_ITEMS_0, &Table::items_0, &Native::items)};
};

struct ServerMessage8129Map {
  using Native = TypedString;
  using Table = schema::ServerMessage8129;
  static constexpr const char* kName = "ServerMessage8129";
  static constexpr auto kFields = std::tuple{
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
template <class T>
struct TextNumberFlagNoticeMap {
  using Native = TextNumberFlagNotice;
  using Table = T;
  static constexpr const char* kName = "TextNumberFlagNotice";
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields =
      std::tuple{Field(Table::VT_ENTRY_0, &Table::entry_0, With<ShellyDeviceNoticeMap>(kWhole), kRequired)};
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_FLAG_1, &Table::flag_1, &Native::flag),
  };
};
struct ServerMessage8136Map {
  using Native = NumberIndexFlagNotice;
  using Table = schema::ServerMessage8136;
  static constexpr const char* kName = "ServerMessage8136";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Native::number),
      Field(Table::VT_INDEX, &Table::index, &Native::index),
      Field(Table::VT_FLAG_2, &Table::flag_2, &Native::flag),
  };
};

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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_SCHEDULE_TOKEN, &Table::schedule_token, &Native::scheduleToken),
      Field(Table::VT_NODE_TOKEN, &Table::node_token, &Native::nodeToken),
      Field(Table::VT_FLAG_2, &Table::flag_2, &Native::flag),
  };
};

}  // namespace tavorin::client
