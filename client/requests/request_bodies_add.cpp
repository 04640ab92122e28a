// The add requests whose bodies the field lists of requests.def cannot express: a position struct made
// from two optional coordinates, a list of job sources written into the add request's own source table,
// and a schedule table made from plain arguments with one byte per flag.
#include <optional>
#include <tuple>

#include "client/model/records.hpp"
#include "client/model/records_requests.hpp"
#include "client/requests/request_bodies.hpp"
#include "requests_generated.h"

namespace tavorin::client {

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::ADDRECORDING>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& textA, const std::string& textB, const std::string& textC,
                                    const std::string& textD, const std::string& textE, const std::string& textF,
                                    std::uint64_t retentionTime, std::uint8_t adaptiveStreaming,
                                    std::uint8_t relativeLocation, double orientation,
                                    const std::optional<double>& latitude, const std::optional<double>& longitude,
                                    std::int16_t recordingType, std::uint8_t byteA, std::uint8_t byteB) {
  // One coordinate alone is no position: the struct travels only with both, then also as (0, 0).
  const std::optional<schema::LatLong> position = PositionOf(latitude, longitude);
  const auto [a, b, c, d, e, f] = CreateStrings(builder, textA, textB, textC, textD, textE, textF);
  return schema::CreateAddRecordingRequest(builder, a, b, c, d, e, f, retentionTime, byteA, byteB, adaptiveStreaming,
                                           relativeLocation, orientation, position ? &*position : nullptr,
                                           static_cast<schema::RecordingType>(recordingType))
      .Union();
}

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::ADDRECORDINGJOB>, flatbuffers::FlatBufferBuilder& builder,
                                    std::uint64_t recordingToken, const std::string& name, std::uint8_t enabled,
                                    std::uint64_t priority, const std::vector<RecordingJobSourceSetting>& sources) {
  const auto source_tables = builder.CreateVector(
      BuildTableList<RecordingJobSourceSettingMap<schema::AddRecordingJobSourceRequest>>(builder, sources));
  const auto name_string = builder.CreateString(name);
  return schema::CreateAddRecordingJobRequest(builder, recordingToken, name_string, enabled, priority, source_tables)
      .Union();
}

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::ADDSCHEDULE>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& textA, const std::vector<bool>& flags) {
  // The server assigns the token; fields 1 and 4 are never written.
  const auto flag_bytes = CreateBoolVector(builder, flags);
  const auto name = builder.CreateString(textA);
  const auto schedule = schema::CreateSchedule(builder, 0, 0, name, flag_bytes);
  return schema::CreateAddScheduleRequest(builder, schedule).Union();
}

}  // namespace tavorin::client
