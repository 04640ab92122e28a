/*
 * Binds native client records to their schema tables for the statistics, folder, serial port,
 * keyed log and hardware statistics replies. Each TableMap specialization names the native type,
 * the schema table, a kName matching the table's name, and a kFields list. Each Field entry pairs
 * a table slot and its accessor with a native member, and may be marked kRequired. Maps that also
 * set kSkipIncomplete leave out elements whose required fields are absent. Lists such as
 * HardwareStats::devices, HardwareStatsDevice::samples and FilesStatistics::files hold nested
 * records.
 */
#pragma once
// Record maps of the statistics, folders, serial ports, keyed logs and hardware statistics (see
// client/model/records.hpp for the rules). Declarations only; any thread.
#include "client/model/elements.hpp"
#include "client/model/records.hpp"
#include "client/model/table_map.hpp"
#include "logs_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"

namespace tavorin::client {

// No field here is marked kRequired, so a serial port missing either text is not treated as
// incomplete; text_0 fills text1 and text_1 fills text2.
template <>
struct TableMap<SerialPort> {
  using Native = SerialPort;
  using Table = schema::SerialPort;
  static constexpr const char* kName = "SerialPort";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &SerialPort::text1),
      Field(Table::VT_TEXT_1, &Table::text_1, &SerialPort::text2),
  };
};

// A root folder without its path names nothing: the reply's list leaves it out.
template <>
struct TableMap<Folder> {
  using Native = Folder;
  using Table = schema::RootFolder;
  // kName follows the schema table RootFolder rather than the native Folder.
  static constexpr const char* kName = "RootFolder";
  // Only the path carries kRequired; number_1 does not, so a folder with a path but no number
  // stays in the list.
  static constexpr bool kSkipIncomplete = true;
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Folder::path, kRequired),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Folder::value),
  };
};

// Slot 0 fills kind and slots 1 to 3 fill value1 to value3 in order; none is required.
template <>
struct TableMap<ObjectTrackStatistics> {
  using Native = ObjectTrackStatistics;
  using Table = schema::ObjectTrackStatistics;
  static constexpr const char* kName = "ObjectTrackStatistics";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &ObjectTrackStatistics::kind),
      Field(Table::VT_NUMBER_1, &Table::number_1, &ObjectTrackStatistics::value1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &ObjectTrackStatistics::value2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &ObjectTrackStatistics::value3),
  };
};

// The names cross: native FileStatistics is one entry and uses schema::FileStatisticsEntry, while
// the schema's FileStatistics table belongs to native FilesStatistics below.
template <>
struct TableMap<FileStatistics> {
  using Native = FileStatistics;
  using Table = schema::FileStatisticsEntry;
  static constexpr const char* kName = "FileStatisticsEntry";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &FileStatistics::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &FileStatistics::value1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &FileStatistics::value2),
  };
};

// The subscription reply needs the entry list.
template <>
struct TableMap<FilesStatistics> {
  using Native = FilesStatistics;
  using Table = schema::FileStatistics;
  static constexpr const char* kName = "FileStatistics";
  // files is marked kRequired, but this map sets no kSkipIncomplete, unlike Folder; time stays
  // optional.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TIME, &Table::time, &FilesStatistics::time),
      Field(Table::VT_FILES, &Table::files, &FilesStatistics::files, kRequired),
  };
};

// ---- Keyed logs: an absent log list is an empty one, a line without text has the empty text -------

template <>
struct TableMap<RecordingJobLog> {
  using Native = RecordingJobLog;
  using Table = schema::RecordingJobLog;
  static constexpr const char* kName = "RecordingJobLog";
  // job_token fills token, and With<ReplyLogMessageMap> converts each message through that map
  // instead of through a TableMap specialization.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_JOB_TOKEN, &Table::job_token, &RecordingJobLog::token),
      Field(Table::VT_MESSAGE, &Table::message, With<ReplyLogMessageMap>(&RecordingJobLog::messages)),
  };
};

// The three tokens live in the nested key member rather than directly on the log, so plain member
// pointers cannot name them and each uses a Computed getter and setter pair.
template <>
struct TableMap<RecordingJobSourceTrackLog> {
  using Native = RecordingJobSourceTrackLog;
  using Table = schema::RecordingJobSourceTrackLog;
  using Log = RecordingJobSourceTrackLog;
  static constexpr const char* kName = "RecordingJobSourceTrackLog";
  // Each Computed pair copies one 64-bit token between a table slot and key. For example, reading
  // job_token 7 sets l.key.recordingJobToken to 7, and writing puts it back into job_token.
  // source_token and token map the same way to the source and track tokens.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_JOB_TOKEN, &Table::job_token,
            Computed<std::uint64_t>([](const Log& l) { return l.key.recordingJobToken; },
                                    [](Log& l, std::uint64_t v) { l.key.recordingJobToken = v; })),
      Field(Table::VT_SOURCE_TOKEN, &Table::source_token,
            Computed<std::uint64_t>([](const Log& l) { return l.key.recordingJobSourceToken; },
                                    [](Log& l, std::uint64_t v) { l.key.recordingJobSourceToken = v; })),
      Field(Table::VT_TOKEN, &Table::token,
            Computed<std::uint64_t>([](const Log& l) { return l.key.recordingJobSourceTrackToken; },
                                    [](Log& l, std::uint64_t v) { l.key.recordingJobSourceTrackToken = v; })),
      Field(Table::VT_MESSAGE, &Table::message, With<ReplyLogMessageMap>(&Log::messages)),
  };
};

template <>
struct TableMap<RecordingTrackLog> {
  using Native = RecordingTrackLog;
  using Table = schema::RecordingTrackLog;
  static constexpr const char* kName = "RecordingTrackLog";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TRACK_ID, &Table::track_id, &RecordingTrackLog::trackid),
      Field(Table::VT_MESSAGE, &Table::message, With<ReplyLogMessageMap>(&RecordingTrackLog::messages)),
  };
};

// ---- Hardware statistics --------------------------------------------------------------------------------

template <>
struct TableMap<HardwareStatsSample> {
  using Native = HardwareStatsSample;
  using Table = schema::HardwareStatsEntryAItem;
  static constexpr const char* kName = "HardwareStatsEntryAItem";
  // Slot 0 fills number, slots 1 to 3 fill byte1 to byte3 and slot 4 fills value; no sample counts
  // as incomplete, since none is required.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &HardwareStatsSample::number),
      Field(Table::VT_NUMBER_1, &Table::number_1, &HardwareStatsSample::byte1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &HardwareStatsSample::byte2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &HardwareStatsSample::byte3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &HardwareStatsSample::value),
  };
};

// The device's first text is its identifier (field 4), the second the entry's first text (field 0). A
// device without either names nothing and is left out of its list; so is an entry of the second list
// without either of its texts.
template <>
struct TableMap<HardwareStatsDevice> {
  using Native = HardwareStatsDevice;
  using Table = schema::HardwareStatsEntryA;
  static constexpr const char* kName = "HardwareStatsEntryA";
  static constexpr bool kSkipIncomplete = true;
  // Entries follow table-slot order 0 to 6, not native member order, which is why text2 comes
  // before text1; samples come from list_6.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &HardwareStatsDevice::text2, kRequired),
      Field(Table::VT_VALUE_1, &Table::value_1, &HardwareStatsDevice::value1),
      Field(Table::VT_VALUE_2, &Table::value_2, &HardwareStatsDevice::value2),
      Field(Table::VT_VALUE_3, &Table::value_3, &HardwareStatsDevice::value3),
      Field(Table::VT_ID, &Table::id, &HardwareStatsDevice::text1, kRequired),
      Field(Table::VT_NUMBER_5, &Table::number_5, &HardwareStatsDevice::flag),
      Field(Table::VT_LIST_6, &Table::list_6, &HardwareStatsDevice::samples),
  };
};

// The last 32-bit member is widened to the 64-bit field 6.
template <>
struct TableMap<HardwareStatsEntry> {
  using Native = HardwareStatsEntry;
  using Table = schema::HardwareStatsEntryB;
  static constexpr const char* kName = "HardwareStatsEntryB";
  static constexpr bool kSkipIncomplete = true;
  // Numbers 2 to 6 fill number1, number2, value1, value2 and number3 in that order.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &HardwareStatsEntry::text1, kRequired),
      Field(Table::VT_NAME, &Table::name, &HardwareStatsEntry::text2, kRequired),
      Field(Table::VT_NUMBER_2, &Table::number_2, &HardwareStatsEntry::number1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &HardwareStatsEntry::number2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &HardwareStatsEntry::value1),
      Field(Table::VT_NUMBER_5, &Table::number_5, &HardwareStatsEntry::value2),
      Field(Table::VT_NUMBER_6, &Table::number_6, &HardwareStatsEntry::number3),
  };
};

// The top-level record has no required field; leaving out happens only per element inside devices
// (entries_1) and entries (entries_5), whose maps set kSkipIncomplete.
template <>
struct TableMap<HardwareStats> {
  using Native = HardwareStats;
  using Table = schema::HardwareStats;
  static constexpr const char* kName = "HardwareStats";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &HardwareStats::value1),
      Field(Table::VT_ENTRIES_1, &Table::entries_1, &HardwareStats::devices),
      Field(Table::VT_VALUE_2, &Table::value_2, &HardwareStats::floatValue),
      Field(Table::VT_NUMBER_3, &Table::number_3, &HardwareStats::value2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &HardwareStats::value3),
      Field(Table::VT_ENTRIES_5, &Table::entries_5, &HardwareStats::entries),
  };
};

}  // namespace tavorin::client
