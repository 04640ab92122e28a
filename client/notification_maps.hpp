#pragma once
// Table maps of the pushed messages: the bodies that carry only the key of what was removed, the
// wrappers that carry one whole record in their field 0, and the small records of the messages whose
// arguments follow no record of the data model (their members in the order the notification passes
// them). Stateless; usable from any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/records.hpp"
#include "client/records_objects.hpp"
#include "client/records_state.hpp"
#include "client/records_users.hpp"
#include "common_generated.h"
#include "displays_generated.h"
#include "events_generated.h"
#include "layouts_generated.h"
#include "notices_generated.h"
#include "objects_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "users_generated.h"

namespace tavorin::client {

// The offset-table entry of field `id` (what flatbuffers::FieldIndexToOffset computes, usable in constant
// expressions).
constexpr flatbuffers::voffset_t FieldEntry(std::size_t id) { return static_cast<flatbuffers::voffset_t>(4 + 2 * id); }
// Field 0, where every removal and wrapper keeps its one value.
inline constexpr flatbuffers::voffset_t kFirstField = FieldEntry(0);

struct RemovedToken {
  std::uint64_t token = 0;
};

// Every removal table keeps the token in field 0, under the accessor `kToken`.
template <class RemovalTable, auto kToken = &RemovalTable::token>
struct RemovedTokenMap {
  using Native = RemovedToken;
  using Table = RemovalTable;
  static constexpr const char* kName = "Removed";
  static constexpr auto kFields = std::tuple{Field(kFirstField, kToken, &RemovedToken::token)};
};

// A body whose field 0 holds one whole record, read by RecordMap; a body without it raises nothing.
template <class T, auto kRecord, class RecordMap>
struct RecordMessageMap {
  using Native = typename RecordMap::Native;
  using Table = T;
  static constexpr const char* kName = "Record message";
  static constexpr auto kFields = std::tuple{Field(kFirstField, kRecord, With<RecordMap>(kWhole), kRequired)};
};
template <class T, auto kRecord, class Native>
using RecordOf = RecordMessageMap<T, kRecord, TableMap<Native>>;

// ---- Files and plug-ins -----------------------------------------------------------------------------

// A new state of a file or plug-in; only the plug-in's message carries a status text.
struct StateChange {
  std::uint64_t token = 0;
  std::uint8_t state = 0;
  std::string status;
};

template <class T>
struct StateChangeMap {
  using Native = StateChange;
  using Table = T;
  static constexpr const char* kName = "State change";
  static constexpr auto kFields = [] {
    const auto common = std::tuple{Field(T::VT_TOKEN, &T::token, &StateChange::token),
                                   Field(T::VT_STATE, &T::state, &StateChange::state)};
    if constexpr (requires { T::VT_STATUS; }) {
      return std::tuple_cat(common, std::tuple{Field(T::VT_STATUS, &T::status, &StateChange::status)});
    } else {
      return common;
    }
  }();
};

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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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

inline constexpr std::uint64_t Tokens::*kTokenMembers[] = {&Tokens::token0, &Tokens::token1, &Tokens::token2,
                                                           &Tokens::token3};

// Maps the fields 0, 1, ... of T, read by kAccessors, onto token0, token1, ...
template <class T, auto... kAccessors>
struct TokensMap {
  using Native = Tokens;
  using Table = T;
  static constexpr const char* kName = "Tokens";
  static constexpr auto kFields = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple{Field(FieldEntry(I), kAccessors, kTokenMembers[I])...};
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
struct RecordingNotice {
  std::uint64_t value = 0;
  std::uint64_t token = 0;
  std::string text1;
  std::string name;
  std::string location;
  std::string description;
  std::string text5;
  std::string text6;
  std::uint64_t retentiontime = 0;
  bool adaptivestreaming = false;
  bool relativelocation = false;
  double orientation = 0.0;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::uint64_t> activejob;
  std::uint16_t recordingtype = 0;
};

template <class T>
struct RecordingNoticeMap {
  using Native = RecordingNotice;
  using Table = T;
  static constexpr const char* kName = "Recording message";
  static constexpr auto kFields = std::tuple{
      Field(T::VT_TOKEN, &T::token, &RecordingNotice::token),
      Field(T::VT_TEXT_1, &T::text_1, &RecordingNotice::text1),
      Field(T::VT_NAME, &T::name, &RecordingNotice::name),
      Field(T::VT_LOCATION, &T::location, &RecordingNotice::location),
      Field(T::VT_DESCRIPTION, &T::description, &RecordingNotice::description),
      Field(T::VT_TEXT_5, &T::text_5, &RecordingNotice::text5),
      Field(T::VT_TEXT_6, &T::text_6, &RecordingNotice::text6),
      Field(T::VT_RETENTION_TIME, &T::retention_time, &RecordingNotice::retentiontime),
      Field(T::VT_ACTIVE_JOB, &T::active_job,
            Computed<std::optional<schema::JobRef>>(
                [](const RecordingNotice& r) {
                  return r.activejob ? std::optional(schema::JobRef(*r.activejob)) : std::nullopt;
                },
                [](RecordingNotice& r, std::optional<schema::JobRef> v) {
                  r.activejob = v ? std::optional(v->token()) : std::nullopt;
                })),
      Field(T::VT_ADAPTIVE_STREAMING, &T::adaptive_streaming, &RecordingNotice::adaptivestreaming),
      Field(T::VT_RELATIVE_LOCATION, &T::relative_location, &RecordingNotice::relativelocation),
      Field(T::VT_ORIENTATION, &T::orientation, &RecordingNotice::orientation),
      Field(T::VT_LAT_LONG, &T::lat_long,
            Computed<std::optional<schema::LatLong>>(
                [](const RecordingNotice& r) {
                  return r.latitude && r.longitude ? std::optional(schema::LatLong(*r.latitude, *r.longitude))
                                                   : std::nullopt;
                },
                [](RecordingNotice& r, std::optional<schema::LatLong> v) {
                  r.latitude = v ? std::optional(v->latitude()) : std::nullopt;
                  r.longitude = v ? std::optional(v->longitude()) : std::nullopt;
                })),
      Field(T::VT_RECORDING_TYPE, &T::recording_type, &RecordingNotice::recordingtype),
      Field(T::VT_NUMBER_14, &T::number_14, &RecordingNotice::value),
  };
};

// A job of a recording; only RECORDINGJOBADDED carries the last byte.
struct RecordingJobNotice {
  std::uint64_t recording = 0;
  std::uint64_t token = 0;
  std::string name;
  bool enabled = false;
  std::uint64_t priority = 0;
  std::uint8_t byte5 = 0;
};

template <class T>
struct RecordingJobNoticeMap {
  using Native = RecordingJobNotice;
  using Table = T;
  static constexpr const char* kName = "RecordingJob message";
  static constexpr auto kFields = [] {
    const auto common = std::tuple{
        Field(T::VT_RECORDING_TOKEN, &T::recording_token, &RecordingJobNotice::recording),
        Field(T::VT_TOKEN, &T::token, &RecordingJobNotice::token),
        Field(T::VT_NAME, &T::name, &RecordingJobNotice::name),
        Field(T::VT_ENABLED, &T::enabled, &RecordingJobNotice::enabled),
        Field(T::VT_PRIORITY, &T::priority, &RecordingJobNotice::priority),
    };
    if constexpr (requires { T::VT_BYTE_5; }) {
      return std::tuple_cat(common, std::tuple{Field(T::VT_BYTE_5, &T::byte_5, &RecordingJobNotice::byte5)});
    } else {
      return common;
    }
  }();
};

// A track of a job source, as the three source-track messages carry parts of it.
struct SourceTrackNotice {
  std::uint64_t recording = 0;
  std::uint64_t job = 0;
  std::uint64_t source = 0;
  std::uint64_t token = 0;
  std::uint32_t trackid = 0;
  std::vector<std::string> parameters;
  std::uint8_t state = 0;
  std::string error;
  std::vector<std::string> activeparameters;
  std::uint64_t value = 0;  // field 4 of the state change
};

template <class T>
constexpr auto SourceTrackKeyFields() {
  return std::tuple{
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
  static constexpr auto kFields = std::tuple_cat(
      SourceTrackKeyFields<Table>(),
      std::tuple{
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
  static constexpr auto kFields = std::tuple_cat(
      SourceTrackKeyFields<Table>(),
      std::tuple{Field(Table::VT_ACTIVE_PARAMETERS, &Table::active_parameters, &SourceTrackNotice::activeparameters)});
};

struct SourceTrackStateMap {
  using Native = SourceTrackNotice;
  using Table = schema::RecordingJobSourceTrackStateChanged;
  static constexpr const char* kName = "RecordingJobSourceTrackStateChanged";
  static constexpr auto kFields = std::tuple_cat(
      SourceTrackKeyFields<Table>(), std::tuple{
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
  std::vector<UlongPair> pairs;
};

// Fields 11 and 12 hold the one pair of a sender that knows no list: without field 13 they are the
// list. Written, they repeat the list's last pair.
template <class T>
struct TrackNoticeMap {
  using Native = TrackNotice;
  using Table = T;
  static constexpr const char* kName = "Track message";
  static std::uint64_t LastFirst(const TrackNotice& t) { return t.pairs.empty() ? 0 : t.pairs.back().first; }
  static std::uint64_t LastSecond(const TrackNotice& t) { return t.pairs.empty() ? 0 : t.pairs.back().second; }
  static constexpr auto kFields = std::tuple{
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
  static void AfterRead(const T& table, TrackNotice& out) {
    if (table.pairs() == nullptr) out.pairs.assign(1, UlongPair(table.pair_first(), table.pair_second()));
  }
};

struct TrackRemovedMap {
  using Native = TrackNotice;
  using Table = schema::TrackRemoved;
  static constexpr const char* kName = "TrackRemoved";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &TrackNotice::recording),
      Field(Table::VT_ID, &Table::id, &TrackNotice::id),
      Field(Table::VT_NODE_TOKEN, &Table::node_token, &TrackNotice::value),
  };
};

// A codec of a recording track: the track, then the members of a CodecIndex (the removal reads its id only).
struct CodecNotice {
  std::uint64_t recording = 0;
  std::uint32_t trackid = 0;
  std::uint64_t id = 0;
  std::uint8_t codec = 0;
  std::string parameters;
  std::uint64_t value = 0;
};

template <class T, bool kWholeCodec>
struct CodecNoticeMap {
  using Native = CodecNotice;
  using Table = T;
  static constexpr const char* kName = "Codec message";
  static constexpr auto kFields = [] {
    const auto key = std::tuple{
        Field(T::VT_RECORDING_TOKEN, &T::recording_token, &CodecNotice::recording),
        Field(T::VT_TRACK_ID, &T::track_id, &CodecNotice::trackid),
        Field(T::VT_CODEC_ID, &T::codec_id, &CodecNotice::id),
    };
    if constexpr (kWholeCodec) {
      return std::tuple_cat(key, std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Display::token),
      Field(Table::VT_STATE, &Table::state, With<DisplayStateOfDisplayMap>(kWhole)),
  };
  static void AfterRead(const Table& table, Display& out) {
    if (table.state() == nullptr) out.text4 = schema::EnumNameConnectionState(schema::ConnectionState::Disconnected);
  }
};

// ---- Layouts, maps, the server's name and location, the GUI order -----------------------------------

struct LayoutNameChangedMap {
  using Native = TokenText;
  using Table = schema::LayoutNameChanged;
  static constexpr const char* kName = "LayoutNameChanged";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &TokenText::token),
      Field(Table::VT_NAME, &Table::name, &TokenText::text),
  };
};

struct NameChangedMap {
  using Native = TokenText;
  using Table = schema::NameChanged;
  static constexpr const char* kName = "NameChanged";
  static constexpr auto kFields = std::tuple{Field(Table::VT_NAME, &Table::name, &TokenText::text)};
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
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TIME, &Table::time, &LocationNotice::time),
      Field(Table::VT_LAT_LONG, &Table::lat_long, &LocationNotice::latlong),
  };
};

// The four GUI order lists, each element a (token, order) pair; the signed order travels bit for bit.
struct GuiOrder {
  std::vector<UlongPair> list0;
  std::vector<UlongPair> list1;
  std::vector<UlongPair> list2;
  std::vector<UlongPair> list3;
};

struct GuiOrderEntryMap {
  using Native = UlongPair;
  using Table = schema::GuiOrderEntry;
  static constexpr const char* kName = "GuiOrderEntry";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &UlongPair::first),
      Field(Table::VT_ORDER, &Table::order, &UlongPair::second),
  };
};

struct GuiOrderChangedMap {
  using Native = GuiOrder;
  using Table = schema::GuiOrderChanged;
  static constexpr const char* kName = "GuiOrderChanged";
  static constexpr auto kFields = std::tuple{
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
  std::vector<bool> flags;
  bool flag = false;
};

struct ScheduleNoticeMap {
  using Native = ScheduleNotice;
  using Table = schema::Schedule;
  static constexpr const char* kName = "Schedule";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &ScheduleNotice::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &ScheduleNotice::value),
      Field(Table::VT_TEXT_2, &Table::text_2, &ScheduleNotice::name),
      Field(Table::VT_BYTES_3, &Table::bytes_3, &ScheduleNotice::flags, kRequired),
      Field(Table::VT_FLAG_4, &Table::flag_4, &ScheduleNotice::flag),
  };
};

// A mail server as its messages pass it: a value of its own (field 1) ahead of the server's members.
struct SmtpServerNotice : SmtpServer {
  std::uint64_t value = 0;
};

struct SmtpServerNoticeMap {
  using Native = SmtpServerNotice;
  using Table = schema::SmtpServer;
  static constexpr const char* kName = "SmtpServer";
  static constexpr auto kFields = std::tuple{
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
