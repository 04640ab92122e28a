#pragma once
// Builders of the tables that the add and change requests share: the map of a recording job's source
// setting onto either request's source table, the byte-per-flag vector of a schedule and the texts of a
// recording. Declarations and stateless inline functions; any thread, each call on the caller's builder.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/elements.hpp"
#include "client/model/table_map.hpp"

namespace tavorin::client {

// The add and change requests of a recording job carry their sources in two tables of one layout.
template <class T>
struct RecordingJobSourceSettingMap {
  using Native = RecordingJobSourceSetting;
  using Table = T;
  static constexpr const char* kName = "RecordingJobSourceSetting";
  static constexpr auto kFields = FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &RecordingJobSourceSetting::numberA),
      Field(T::VT_BYTE_1, &T::byte_1, &RecordingJobSourceSetting::byteA),
      Field(T::VT_TEXTS_2, &T::texts_2, &RecordingJobSourceSetting::textsA),
      Field(T::VT_TEXT_3, &T::text_3, &RecordingJobSourceSetting::textA),
      Field(T::VT_TEXT_4, &T::text_4, &RecordingJobSourceSetting::textB),
      Field(T::VT_TEXT_5, &T::text_5, &RecordingJobSourceSetting::textC),
      Field(T::VT_TEXTS_6, &T::texts_6, &RecordingJobSourceSetting::textsB),
  };
};

// One whole byte per flag (1 or 0) in list order; std::vector<bool> packs its bits, so they are read
// one by one. An empty list gives an empty vector.
inline flatbuffers::Offset<flatbuffers::Vector<std::uint8_t>> CreateBoolVector(flatbuffers::FlatBufferBuilder& builder,
                                                                               const std::vector<bool>& flags) {
  const std::vector<std::uint8_t> bytes(flags.begin(), flags.end());
  return builder.CreateVector(bytes);
}

// The strings of `texts`, stored last to first: the builder fills its buffer from the back, so they lie
// in the buffer in the order they are given (the six texts of a recording that both its add and change
// requests carry).
template <std::same_as<std::string>... Text>
std::array<flatbuffers::Offset<flatbuffers::String>, sizeof...(Text)> CreateStrings(
    flatbuffers::FlatBufferBuilder& builder, const Text&... texts) {
  const std::array<const std::string*, sizeof...(Text)> given{&texts...};
  std::array<flatbuffers::Offset<flatbuffers::String>, sizeof...(Text)> stored;
  for (std::size_t i = given.size(); i-- > 0;) {
    stored[i] = builder.CreateString(*given[i]);
  }
  return stored;
}

}  // namespace tavorin::client
