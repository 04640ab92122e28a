// The hand-written bodies of the settings requests: the ones whose tables the field list of requests.def
// cannot express (nested tables built from plain or optional arguments, fields never written, structs
// that are present only with a value).
#include <array>

#include "client/requests/request_bodies.hpp"
#include "requests_generated.h"
#include "requests_settings_generated.h"

namespace tavorin::client {

// Four lists of pairs, each pair one GuiOrderEntry table (built before any vector, lists in order); the
// entry's second member is signed on the wire and keeps its 64 bits unchanged.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SETGUIORDER>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::vector<UlongPair>& firstList, const std::vector<UlongPair>& secondList,
                                    const std::vector<UlongPair>& thirdList, const std::vector<UlongPair>& fourthList) {
  const std::array<const std::vector<UlongPair>*, 4> lists = {&firstList, &secondList, &thirdList, &fourthList};
  std::array<std::vector<flatbuffers::Offset<schema::GuiOrderEntry>>, 4> entries;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    entries[i].reserve(lists[i]->size());
    for (const auto& [first, second] : *lists[i]) {
      entries[i].push_back(schema::CreateGuiOrderEntry(builder, first, static_cast<std::int64_t>(second)));
    }
  }
  const auto list_0 = builder.CreateVector(entries[0]);
  const auto list_1 = builder.CreateVector(entries[1]);
  const auto list_2 = builder.CreateVector(entries[2]);
  const auto list_3 = builder.CreateVector(entries[3]);
  return schema::CreateSetGUIOrderRequest(builder, list_0, list_1, list_2, list_3).Union();
}

// The position is a struct: stored whole (zeros included) when given, the field absent otherwise.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SETLOCATION>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::optional<LatLong>& location) {
  if (!location) return schema::CreateSetLocationRequest(builder).Union();
  const schema::LatLong wire(location->latitude, location->longitude);
  return schema::CreateSetLocationRequest(builder, &wire).Union();
}

// Fields 9 and 10 are sub-tables that exist only when their optional argument holds a value; a value of
// zeros still gives a present (empty) table, which the server can tell from an absent one.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SETMEDIAPROFILE>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& firstText, const std::string& secondText,
                                    std::uint64_t firstNumber, std::uint64_t secondNumber, const std::string& thirdText,
                                    std::uint32_t firstValue, std::uint32_t secondValue, std::uint32_t thirdValue,
                                    std::uint32_t fourthValue, const std::optional<MediaProfileGroup>& group,
                                    const std::optional<std::uint32_t>& extra) {
  flatbuffers::Offset<schema::MediaProfileTableA> table_a;
  if (group) {
    table_a =
        schema::CreateMediaProfileTableA(builder, group->firstByte, group->secondByte, group->thirdByte, group->value);
  }
  flatbuffers::Offset<schema::MediaProfileTableB> table_b;
  if (extra) table_b = schema::CreateMediaProfileTableB(builder, *extra);
  const auto text_4 = builder.CreateString(thirdText);
  const auto text_1 = builder.CreateString(secondText);
  const auto text_0 = builder.CreateString(firstText);
  return schema::CreateSetMediaProfileRequest(builder, text_0, text_1, firstNumber, secondNumber, text_4, firstValue,
                                              secondValue, thirdValue, fourthValue, table_a, table_b)
      .Union();
}

// The settings table is built from four plain arguments; its flag and fourth text are never written.
flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SETMQTT>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& host, std::uint16_t port, const std::string& secondText,
                                    const std::string& thirdText) {
  const auto text_3 = builder.CreateString(thirdText);
  const auto text_2 = builder.CreateString(secondText);
  const auto text_0 = builder.CreateString(host);
  const auto settings = schema::CreateMQTTSettings(builder, text_0, port, text_2, text_3);
  return schema::CreateSetMQTTRequest(builder, settings).Union();
}

}  // namespace tavorin::client
