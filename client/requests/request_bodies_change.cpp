// The change requests whose bodies the field list of requests.def cannot express: optional texts that
// are left out rather than written empty, a position made of two optional coordinates, a list of
// records whose table is not the record's usual one, and a nested table built from plain arguments
// with a flag vector. Stateless; each call works on the caller's builder only.
#include <optional>

#include "client/model/records.hpp"
#include "client/model/records_requests.hpp"
#include "client/requests/request_bodies.hpp"
#include "requests_change_generated.h"
#include "requests_generated.h"

namespace tavorin::client {
namespace {

// A text that the change leaves as it is stays out of the table; a given text is written, also when
// it is empty.
flatbuffers::Offset<flatbuffers::String> OptionalText(flatbuffers::FlatBufferBuilder& builder,
                                                      const std::optional<std::string>& text) {
  return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::CHANGEONVIFUSER>, flatbuffers::FlatBufferBuilder& builder,
                                    std::uint64_t token, const std::optional<std::string>& textA,
                                    const std::optional<std::string>& textB, std::uint8_t byteA) {
  const auto text_b = OptionalText(builder, textB);
  const auto text_a = OptionalText(builder, textA);
  return schema::CreateChangeONVIFUserRequest(builder, token, text_a, text_b, byteA).Union();
}

// A position is changed as a whole: with either coordinate missing it stays out; two zeros are a position.
// The active job (field 8) is never sent.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::CHANGERECORDING>, flatbuffers::FlatBufferBuilder& builder,
                                    std::uint64_t token, const std::string& textA, const std::string& textB,
                                    const std::string& textC, const std::string& textD, const std::string& textE,
                                    const std::string& textF, std::uint64_t retentionTime,
                                    std::uint8_t adaptiveStreaming, std::uint8_t relativeLocation, double orientation,
                                    const std::optional<double>& latitude, const std::optional<double>& longitude,
                                    std::int16_t recordingType) {
  const std::optional<schema::LatLong> lat_long = PositionOf(latitude, longitude);
  const auto [text_a, text_b, text_c, text_d, text_e, text_f] =
      CreateStrings(builder, textA, textB, textC, textD, textE, textF);
  return schema::CreateChangeRecordingRequest(builder, token, text_a, text_b, text_c, text_d, text_e, text_f,
                                              retentionTime, nullptr, adaptiveStreaming, relativeLocation, orientation,
                                              lat_long ? &*lat_long : nullptr,
                                              static_cast<schema::RecordingType>(recordingType))
      .Union();
}

// The sources go into the change request's own source table, which the add request shares in layout only.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::CHANGERECORDINGJOB>,
                                    flatbuffers::FlatBufferBuilder& builder, std::uint64_t valueA, std::uint64_t valueB,
                                    const std::string& name, std::uint8_t enabled, std::uint64_t priority,
                                    const std::vector<RecordingJobSourceSetting>& sources) {
  using SourceMap = RecordingJobSourceSettingMap<schema::ChangeRecordingJobSourceRequest>;
  const auto source_tables = builder.CreateVector(BuildTableList<SourceMap>(builder, sources));
  const auto name_string = builder.CreateString(name);
  return schema::CreateChangeRecordingJobRequest(builder, valueA, valueB, name_string, enabled, priority, source_tables)
      .Union();
}

// The schedule's own 64-bit value (field 1) and byte (field 4) are never written.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::CHANGESCHEDULE>, flatbuffers::FlatBufferBuilder& builder,
                                    std::uint64_t token, const std::string& textA, const std::vector<bool>& flags) {
  const auto flag_bytes = CreateBoolVector(builder, flags);
  const auto text_a = builder.CreateString(textA);
  const auto schedule = schema::CreateSchedule(builder, token, 0, text_a, flag_bytes, false);
  return schema::CreateChangeScheduleRequest(builder, schedule).Union();
}

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::CHANGEUSER>, flatbuffers::FlatBufferBuilder& builder,
                                    std::uint64_t token, const std::optional<std::string>& textA, std::uint64_t valueA,
                                    const std::vector<std::uint64_t>& valuesA) {
  const auto values_a = builder.CreateVector(valuesA);
  const auto text_a = OptionalText(builder, textA);
  return schema::CreateChangeUserRequest(builder, token, text_a, valueA, values_a).Union();
}

}  // namespace tavorin::client
