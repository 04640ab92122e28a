/*
 * Field-by-field maps between the generated FlatBuffers tables of the server-state snapshots and
 * the client's native records; the generic ReadTable, BuildTable and ReadTableList templates walk
 * these maps to fill a native object from a table or to build a table from one. Each map names its
 * table and native type and lists Field entries. Each entry pairs a table slot and accessor with
 * one of three things: a native member, a Computed getter and setter, or a nested map given by
 * With. StructCodec specialisations convert the small fixed wire structs. Maps such as
 * SkipWithoutMap, StateNodeMap and StateLogMessageMap tighten which elements the snapshot lists
 * keep, while the records' own TableMap specialisations stay in force elsewhere.
 * MissingSnapshotField vets a reply's required fields before it is read, and the extern
 * declarations at the end stop every includer from instantiating the large element readers and
 * builders itself.
 */
#pragma once
// The record maps of the server-state snapshots: the configuration objects that only the state and their
// own notifications carry (displays, event actions, schedules, Shelly devices, media profiles, the
// item-8101 tree and the small state items), and the two snapshot tables themselves. Declarations
// only; no state, any thread.
#include <cstdint>
#include <optional>

#include "client/model/records.hpp"
#include "client/model/records_objects.hpp"
#include "client/model/records_stats.hpp"
#include "client/model/records_users.hpp"
#include "client/model/server_state.hpp"
#include "displays_generated.h"
#include "events_generated.h"
#include "items_generated.h"
#include "lists_generated.h"
#include "state_generated.h"

namespace tavorin::client {

// Converts a version between the wire struct's three signed 32-bit numbers and the native unsigned
// triple. The casts go bit for bit, so a native 3000000000 goes out as -1294967296 and reads back
// as 3000000000.
template <>
struct StructCodec<VersionTriple, schema::Version> {
  // Replaces the whole native triple rather than setting its members one by one, so nothing of its
  // earlier value survives.
  static void FromWire(const schema::Version& wire, VersionTriple& native) {
    native = VersionTriple(static_cast<std::uint32_t>(wire.major()), static_cast<std::uint32_t>(wire.minor()),
                           static_cast<std::uint32_t>(wire.build()));
  }
  static schema::Version ToWire(const VersionTriple& native) {
    // Braced in major, minor, build order. All three have the same type, so swapping two of them
    // here would swap them on the wire without any compile error.
    return {static_cast<std::int32_t>(native.major_), static_cast<std::int32_t>(native.minor_),
            static_cast<std::int32_t>(native.build_)};
  }
};

// The two wire words map onto the pair's first and second members in order, with no conversion
// either way, so a round trip gives back the same two values.
template <>
struct StructCodec<UlongPair, schema::Opaque16> {
  static void FromWire(const schema::Opaque16& wire, UlongPair& native) { native = {wire.word_0(), wire.word_1()}; }
  static schema::Opaque16 ToWire(const UlongPair& native) { return {native.first, native.second}; }
};

// A Shelly output's level travels as a 32-bit float; the client keeps it as a double.
template <>
struct StructCodec<double, schema::OptionalFloat> {
  // A plain widening: every float value is exactly representable as a double, so reading loses
  // nothing.
  static void FromWire(const schema::OptionalFloat& wire, double& native) { native = wire.value(); }
  static schema::OptionalFloat ToWire(const double& native) {
    // Narrowing to float rounds to about seven significant digits. A level of 0.1 goes out as
    // 0.100000001490116 and reads back as that, not as 0.1, so a level compared for equality after
    // a round trip can differ.
    return schema::OptionalFloat(static_cast<float>(native));
  }
};

// FromWire receives a present struct by reference, so what becomes of the native flag when the
// table leaves the field out is up to the reader, not this codec.
template <>
struct StructCodec<bool, schema::OptionalBool> {
  static void FromWire(const schema::OptionalBool& wire, bool& native) { native = wire.value(); }
  static schema::OptionalBool ToWire(const bool& native) { return schema::OptionalBool(native); }
};

// ---- Location ---------------------------------------------------------------------------------------

// Location has no default constructor; the reader starts from a zero time.
template <>
struct TableMap<Location> {
  using Native = Location;
  using Table = schema::Location;
  static constexpr const char* kName = "Location";
  static Location Blank() { return Location(0); }
  // The table's time goes into the native member value and its lat_long into latlong. The field
  // list, not the member names, ties the two sides together.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TIME, &Table::time, &Location::value),
      Field(Table::VT_LAT_LONG, &Table::lat_long, &Location::latlong),
  };
};

// ---- Displays ---------------------------------------------------------------------------------------

template <>
struct TableMap<DisplayPane> {
  using Native = DisplayPane;
  using Table = schema::DisplayPane;
  static constexpr const char* kName = "DisplayPane";
  // Several wire names differ from the native ones: state goes into byte1, status into text,
  // number_7 into value1, recording_token into value2 and number_9 into number5. A change to
  // either side must keep these pairs.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &DisplayPane::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &DisplayPane::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &DisplayPane::number2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &DisplayPane::number3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &DisplayPane::number4),
      Field(Table::VT_STATE, &Table::state, &DisplayPane::byte1),
      Field(Table::VT_STATUS, &Table::status, &DisplayPane::text),
      Field(Table::VT_NUMBER_7, &Table::number_7, &DisplayPane::value1),
      Field(Table::VT_RECORDING_TOKEN, &Table::recording_token, &DisplayPane::value2),
      Field(Table::VT_NUMBER_9, &Table::number_9, &DisplayPane::number5),
  };
};

template <>
struct TableMap<DisplayLayout> {
  using Native = DisplayLayout;
  using Table = schema::DisplayLayout;
  static constexpr const char* kName = "DisplayLayout";
  // panes carries no With, so its elements go through the map their native element type has by
  // default, the DisplayPane map above.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &DisplayLayout::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &DisplayLayout::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &DisplayLayout::number2),
      Field(Table::VT_PANES, &Table::panes, &DisplayLayout::panes),
  };
};

// The display's nested state table, read into and written from the display's own members.
struct DisplayStateOfDisplayMap {
  using Native = Display;
  using Table = schema::DisplayState;
  // Not a TableMap specialisation, because its Native is Display itself. The nested state table's
  // five fields land directly in the display's members, and only Display's state field below
  // reaches this map.
  static constexpr const char* kName = "DisplayState";
  // The state table's own number_4 goes to value3, while the display table's number_4 goes to
  // value1; the two slots share a name but not a member.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Display::value2),
      Field(Table::VT_STATE, &Table::state, &Display::number),
      Field(Table::VT_STATUS, &Table::status, &Display::text4),
      Field(Table::VT_LAYOUTS, &Table::layouts, &Display::layouts),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Display::value3),
  };
};

template <>
struct TableMap<Display> {
  using Native = Display;
  using Table = schema::Display;
  static constexpr const char* kName = "Display";
  // kWhole hands the nested map the whole Display rather than one member. Reading the state
  // sub-table therefore fills value2, number, text4, layouts and value3 of the same object.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Display::token),
      Field(Table::VT_NAME, &Table::name, &Display::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &Display::text2),
      Field(Table::VT_ADDRESS, &Table::address, &Display::text3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Display::value1),
      Field(Table::VT_STATE, &Table::state, With<DisplayStateOfDisplayMap>(kWhole)),
  };
};

// ---- Event actions ----------------------------------------------------------------------------------

// The entry tables of the two event-action lists: one map per table, three native shapes.
template <class T>
struct TokenTextMap {
  using Native = TokenText;
  using Table = T;
  static constexpr const char* kName = "EventAction entry";
  // One template serves every entry table that has a token and a text_1, so all its instantiations
  // report the same kName and differ only in T.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &TokenText::token),
      Field(T::VT_TEXT_1, &T::text_1, &TokenText::text),
  };
};
template <class T>
struct TokenNumberTextMap {  // token, number, text in field order
  using Native = TokenNumberText;
  using Table = T;
  static constexpr const char* kName = "EventAction entry";
  // The native token comes from the numeric field number_0 and the text from parameters. This map
  // therefore fits only entry tables whose first two slots are numbers.
  static constexpr auto kFields = FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &TokenNumberText::token),
      Field(T::VT_NUMBER_1, &T::number_1, &TokenNumberText::number),
      Field(T::VT_PARAMETERS, &T::parameters, &TokenNumberText::text),
  };
};
template <class T>
struct TextNumberTextMap {
  using Native = TextNumberText;
  using Table = T;
  static constexpr const char* kName = "EventAction entry";
  // Two texts frame the number: text_0 goes to text1 and text_2 to text2.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TEXT_0, &T::text_0, &TextNumberText::text1),
      Field(T::VT_NUMBER_1, &T::number_1, &TextNumberText::number),
      Field(T::VT_TEXT_2, &T::text_2, &TextNumberText::text2),
  };
};
// The first input list keeps its number ahead of its text and its token last.
struct InputEntry4Map {
  using Native = TokenNumberText;
  using Table = schema::EventActionListAEntry4;
  static constexpr const char* kName = "EventAction entry";
  // Same native shape as TokenNumberTextMap, but the slots come in another order (number_0 is the
  // number, number_2 the token), so that template cannot serve this table.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &TokenNumberText::number),
      Field(Table::VT_TEXT_1, &Table::text_1, &TokenNumberText::text),
      Field(Table::VT_NUMBER_2, &Table::number_2, &TokenNumberText::token),
  };
};

// The native lists follow their element shapes (token-text, token-number-text, text-number-text ...);
// on the wire the first two swap places.
template <>
struct TableMap<EventActionInput> {
  using Native = EventActionInput;
  using Table = schema::EventActionListA;
  static constexpr const char* kName = "EventActionListA";
  // Each list names its entry table explicitly because the entry numbers do not follow the list
  // numbers: list_4 holds Entry1, list_6 Entry5 and list_7 Entry6. The parameters text sits
  // between list_2 and list_4 on the wire and goes to the native text.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TYPE, &Table::type, &EventActionInput::type),
      Field(Table::VT_LIST_1, &Table::list_1, With<InputEntry4Map>(&EventActionInput::list2)),
      Field(Table::VT_LIST_2, &Table::list_2,
            With<TokenTextMap<schema::EventActionListAEntry3>>(&EventActionInput::list1)),
      Field(Table::VT_PARAMETERS, &Table::parameters, &EventActionInput::text),
      Field(Table::VT_LIST_4, &Table::list_4,
            With<TextNumberTextMap<schema::EventActionListAEntry1>>(&EventActionInput::list3)),
      Field(Table::VT_LIST_5, &Table::list_5,
            With<TokenTextMap<schema::EventActionListAEntry2>>(&EventActionInput::list4)),
      Field(Table::VT_LIST_6, &Table::list_6,
            With<TokenTextMap<schema::EventActionListAEntry5>>(&EventActionInput::list5)),
      Field(Table::VT_LIST_7, &Table::list_7,
            With<TokenNumberTextMap<schema::EventActionListAEntry6>>(&EventActionInput::list6)),
  };
};

template <>
struct TableMap<EventActionOutput> {
  using Native = EventActionOutput;
  using Table = schema::EventActionListB;
  static constexpr const char* kName = "EventActionListB";
  // Three plain lists take no entry map: users goes to list1, list_3 to list3 and recording_tokens
  // to list2, so native list2 and list3 are in the opposite order to the wire's slots. The three
  // entry lists then fill list4 to list6 in wire order.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TYPE, &Table::type, &EventActionOutput::type),
      Field(Table::VT_PARAMETERS, &Table::parameters, &EventActionOutput::text),
      Field(Table::VT_USERS, &Table::users, &EventActionOutput::list1),
      Field(Table::VT_LIST_3, &Table::list_3, &EventActionOutput::list3),
      Field(Table::VT_RECORDING_TOKENS, &Table::recording_tokens, &EventActionOutput::list2),
      Field(Table::VT_LIST_5, &Table::list_5,
            With<TextNumberTextMap<schema::EventActionListBEntry1>>(&EventActionOutput::list4)),
      Field(Table::VT_LIST_6, &Table::list_6,
            With<TokenNumberTextMap<schema::EventActionListBEntry3>>(&EventActionOutput::list5)),
      Field(Table::VT_LIST_7, &Table::list_7,
            With<TokenTextMap<schema::EventActionListBEntry2>>(&EventActionOutput::list6)),
  };
};

// The enabled flag reads true when the table leaves it out.
template <>
struct TableMap<EventAction> {
  using Native = EventAction;
  using Table = schema::EventAction;
  static constexpr const char* kName = "EventAction";
  // inputs and outputs carry no With, so their elements are read and built through the
  // EventActionInput and EventActionOutput maps above.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &EventAction::token),
      Field(Table::VT_NAME, &Table::name, &EventAction::name),
      Field(Table::VT_INPUTS, &Table::inputs, &EventAction::inputs),
      Field(Table::VT_OUTPUTS, &Table::outputs, &EventAction::outputs),
      Field(Table::VT_ENABLED, &Table::enabled, &EventAction::flag),
  };
};

// ---- Other configuration objects --------------------------------------------------------------------

template <>
struct TableMap<NodeRecordings> {
  using Native = NodeRecordings;
  using Table = schema::SubscribeItem58;
  static constexpr const char* kName = "SubscribeItem58";
  // number_3 goes to the native number and the recordings list to recordings; the three texts keep
  // wire order as text1 to text3.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &NodeRecordings::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &NodeRecordings::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &NodeRecordings::text2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &NodeRecordings::number),
      Field(Table::VT_TEXT_4, &Table::text_4, &NodeRecordings::text3),
      Field(Table::VT_RECORDINGS, &Table::recordings, &NodeRecordings::recordings),
  };
};

// The schedule's entries travel as one byte per value (1 for a set value, 0 otherwise; any nonzero byte
// reads as 1); field 1 is never written, and the entries' own 64-bit value has no field.
template <>
struct TableMap<Schedule> {
  using Native = Schedule;
  using Table = schema::Schedule;
  static constexpr const char* kName = "Schedule";
  // Builds the wire bytes for the entries, each value becoming 1 if nonzero and 0 otherwise.
  // Values {2, 0, 7} go out as {1, 0, 1}, so magnitudes above 1 are not kept.
  static std::vector<std::uint8_t> EntryBytes(const Schedule& s) {
    std::vector<std::uint8_t> bytes;
    // The count of one byte per value is known in advance, so the loop appends without
    // reallocating.
    bytes.reserve(s.entries.values.size());
    for (const auto v : s.entries.values) bytes.push_back(v != 0 ? 1 : 0);
    return bytes;
  }
  // Reads the wire bytes back into the entries, turning any nonzero byte into 1: bytes {0, 9}
  // become values {0, 1}. It takes the vector as an rvalue, so the caller passes one it no longer
  // needs.
  static void SetEntries(Schedule& s, std::vector<std::uint8_t>&& bytes) {
    // Clearing first matters when the schedule already holds entries: without it the new values
    // would be appended after the old ones instead of replacing them.
    s.entries.values.clear();
    s.entries.values.reserve(bytes.size());
    for (const auto b : bytes) s.entries.values.push_back(b != 0 ? 1 : 0);
  }
  // Computed binds the bytes slot to EntryBytes and SetEntries instead of to a member, since the
  // native entries are not a byte vector.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Schedule::token),
      Field(Table::VT_TEXT_2, &Table::text_2, &Schedule::name),
      Field(Table::VT_BYTES_3, &Table::bytes_3, Computed<std::vector<std::uint8_t>>(&EntryBytes, &SetEntries)),
      Field(Table::VT_FLAG_4, &Table::flag_4, &Schedule::flag),
  };
};

template <>
struct TableMap<MediaProfile> {
  using Native = MediaProfile;
  using Table = schema::SubscribeItem38;
  static constexpr const char* kName = "SubscribeItem38";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &MediaProfile::text1),
      Field(Table::VT_TEXT_1, &Table::text_1, &MediaProfile::text2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &MediaProfile::value1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &MediaProfile::value2),
  };
};

template <>
struct TableMap<ShellyDeviceInput> {
  using Native = ShellyDeviceInput;
  using Table = schema::ServerMessage8133ItemPair;
  static constexpr const char* kName = "ServerMessage8133ItemPair";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &ShellyDeviceInput::number),
      Field(Table::VT_BYTE_1, &Table::byte_1, &ShellyDeviceInput::flag),
  };
};

template <>
struct TableMap<ShellyDeviceOutput> {
  using Native = ShellyDeviceOutput;
  using Table = schema::ServerMessage8133Entry;
  static constexpr const char* kName = "ServerMessage8133Entry";
  // Two flags sit at slots 1 and 3 with the value between them; on the native side they are flag,
  // value and flag2.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &ShellyDeviceOutput::number),
      Field(Table::VT_FLAG_1, &Table::flag_1, &ShellyDeviceOutput::flag),
      Field(Table::VT_VALUE_2, &Table::value_2, &ShellyDeviceOutput::value),
      Field(Table::VT_FLAG_3, &Table::flag_3, &ShellyDeviceOutput::flag2),
  };
};

// A device without its first text is no device to the client: the lists leave it out.
template <>
struct TableMap<ShellyDevice> {
  using Native = ShellyDevice;
  using Table = schema::ServerMessage8133Item;
  static constexpr const char* kName = "ServerMessage8133Item";
  // Tests the read value, not the field's presence. A text1 sent as the empty string drops the
  // device, and a single space is enough to keep it.
  static bool Keep(const ShellyDevice& device) { return !device.text1.empty(); }
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &ShellyDevice::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &ShellyDevice::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &ShellyDevice::text2),
      Field(Table::VT_TEXT_3, &Table::text_3, &ShellyDevice::text3),
      Field(Table::VT_FLAG_4, &Table::flag_4, &ShellyDevice::flag),
      Field(Table::VT_PAIRS_5, &Table::pairs_5, &ShellyDevice::inputs),
      Field(Table::VT_ENTRIES_6, &Table::entries_6, &ShellyDevice::outputs),
      Field(Table::VT_NUMBER_7, &Table::number_7, &ShellyDevice::value),
  };
};

// ---- State items of known shape ---------------------------------------------------------------------

template <>
struct TableMap<SpatialItem> {
  using Native = SpatialItem;
  using Table = schema::SubscribeItem63;
  static constexpr const char* kName = "SubscribeItem63";
  template <std::size_t I>
  static constexpr auto kV1 = Computed<float>([](const SpatialItem& s) { return s.vector1[I]; },
                                              [](SpatialItem& s, float v) { s.vector1[I] = v; });
  // The same for vector2, which the second three values fill.
  template <std::size_t I>
  static constexpr auto kV2 = Computed<float>([](const SpatialItem& s) { return s.vector2[I]; },
                                              [](SpatialItem& s, float v) { s.vector2[I] = v; });
  // value_3 to value_5 fill vector1[0] to vector1[2], and value_6 to value_8 fill vector2[0] to
  // vector2[2]; value_4, for example, reads into vector1[1]. value_9 goes to number.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &SpatialItem::token),
      Field(Table::VT_FLAG_1, &Table::flag_1, &SpatialItem::flag),
      Field(Table::VT_TEXT_2, &Table::text_2, &SpatialItem::name),
      Field(Table::VT_VALUE_3, &Table::value_3, kV1<0>),
      Field(Table::VT_VALUE_4, &Table::value_4, kV1<1>),
      Field(Table::VT_VALUE_5, &Table::value_5, kV1<2>),
      Field(Table::VT_VALUE_6, &Table::value_6, kV2<0>),
      Field(Table::VT_VALUE_7, &Table::value_7, kV2<1>),
      Field(Table::VT_VALUE_8, &Table::value_8, kV2<2>),
      Field(Table::VT_VALUE_9, &Table::value_9, &SpatialItem::number),
  };
};

template <>
struct TableMap<TypedString> {
  using Native = TypedString;
  using Table = schema::SubscribeItem68;
  static constexpr const char* kName = "SubscribeItem68";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &TypedString::type),
      Field(Table::VT_TEXT_1, &Table::text_1, &TypedString::text),
  };
};

template <>
struct TableMap<NumberedStrings> {
  using Native = NumberedStrings;
  using Table = schema::SubscribeItem48;
  static constexpr const char* kName = "SubscribeItem48";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &NumberedStrings::number1),
      Field(Table::VT_NUMBER_1, &Table::number_1, &NumberedStrings::number2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &NumberedStrings::number3),
      Field(Table::VT_TEXT_3, &Table::text_3, &NumberedStrings::text1),
      Field(Table::VT_TEXT_4, &Table::text_4, &NumberedStrings::text2),
      Field(Table::VT_NUMBER_5, &Table::number_5, &NumberedStrings::value),
  };
};

// A pair that lacks one of its texts is left out of its list.
template <>
struct TableMap<StringPair> {
  using Native = StringPair;
  using Table = schema::SubscribeItem33;
  static constexpr const char* kName = "SubscribeItem33";
  // Works with the two kRequired texts below. number_2 is not required, so a pair with both texts
  // and no flag is kept.
  static constexpr bool kSkipIncomplete = true;
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &StringPair::text1, kRequired),
      Field(Table::VT_TEXT_1, &Table::text_1, &StringPair::text2, kRequired),
      Field(Table::VT_NUMBER_2, &Table::number_2, &StringPair::flag),
  };
};

template <>
struct TableMap<ByteIntTriple> {
  using Native = ByteIntTriple;
  using Table = schema::SubscribeItem49;
  static constexpr const char* kName = "SubscribeItem49";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_BYTE_0, &Table::byte_0, &ByteIntTriple::flag),
      Field(Table::VT_NUMBER_1, &Table::number_1, &ByteIntTriple::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &ByteIntTriple::number2),
  };
};

// The maps list of the snapshots; a map without its three texts is left out.
struct StateEntryAMap {
  using Native = Map;
  using Table = schema::StateEntryA;
  // A plain struct rather than a TableMap specialisation, so it applies only where it is named, as
  // With<StateEntryAMap> on entries_a below does.
  static constexpr const char* kName = "StateEntryA";
  static constexpr bool kSkipIncomplete = true;
  // token and number_4 are not required, so an entry with all three texts but no token is still
  // kept.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Map::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Map::text1, kRequired),
      Field(Table::VT_TEXT_2, &Table::text_2, &Map::text2, kRequired),
      Field(Table::VT_TEXT_3, &Table::text_3, &Map::text3, kRequired),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Map::value),
  };
};

// The two signed 64-bit fields are carried as the item's unsigned values, bit for bit.
template <>
struct TableMap<ValueTextItem> {
  using Native = ValueTextItem;
  using Table = schema::StateEntryB;
  static constexpr const char* kName = "StateEntryB";
  // The slot named token goes to value1. The signed wire values cross unchanged in their bits, so
  // a field holding -1 on the wire reads as 18446744073709551615.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &ValueTextItem::value1),
      Field(Table::VT_NUMBER_1, &Table::number_1, &ValueTextItem::value2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &ValueTextItem::value3),
      Field(Table::VT_NUMBER_3, &Table::number_3, &ValueTextItem::value4),
      Field(Table::VT_TEXT_4, &Table::text_4, &ValueTextItem::text1),
      Field(Table::VT_TEXT_5, &Table::text_5, &ValueTextItem::text2),
      Field(Table::VT_TEXT_6, &Table::text_6, &ValueTextItem::text3),
  };
};

// ---- The item-8101 tree -----------------------------------------------------------------------------

template <>
struct TableMap<Item8101Pair> {
  using Native = Item8101Pair;
  using Table = schema::Pair32;
  static constexpr const char* kName = "Pair32";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Item8101Pair::number1),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Item8101Pair::number2),
  };
};

// The pair sub-table is always written; an entry without it is left out of its list.
template <>
struct TableMap<Item8101Entry> {
  using Native = Item8101Entry;
  using Table = schema::SubscribeItem37AA;
  static constexpr const char* kName = "SubscribeItem37AA";
  static constexpr bool kSkipIncomplete = true;
  // With kSkipIncomplete, the kRequired on pair_0 drops an entry without its pair sub-table from
  // its list; the six numbers are optional.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_PAIR_0, &Table::pair_0, &Item8101Entry::pair, kRequired),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Item8101Entry::number1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Item8101Entry::number2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Item8101Entry::number3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Item8101Entry::number4),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Item8101Entry::number5),
      Field(Table::VT_NUMBER_6, &Table::number_6, &Item8101Entry::number6),
  };
};

template <>
struct TableMap<Item8101Group> {
  using Native = Item8101Group;
  using Table = schema::SubscribeItem37A;
  static constexpr const char* kName = "SubscribeItem37A";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Item8101Group::name),
      Field(Table::VT_LIST_1, &Table::list_1, &Item8101Group::entries),
  };
};

template <>
struct TableMap<Item8101Options> {
  using Native = Item8101Options;
  using Table = schema::SubscribeItem37BA;
  static constexpr const char* kName = "SubscribeItem37BA";
  // Each byte is followed by its byte list in slot order (byte_0 then bytes_1, and so on), and the
  // three numbers close the table.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_BYTE_0, &Table::byte_0, &Item8101Options::byte1),
      Field(Table::VT_BYTES_1, &Table::bytes_1, &Item8101Options::list1),
      Field(Table::VT_BYTE_2, &Table::byte_2, &Item8101Options::byte2),
      Field(Table::VT_BYTES_3, &Table::bytes_3, &Item8101Options::list2),
      Field(Table::VT_BYTE_4, &Table::byte_4, &Item8101Options::byte3),
      Field(Table::VT_BYTES_5, &Table::bytes_5, &Item8101Options::list3),
      Field(Table::VT_NUMBER_6, &Table::number_6, &Item8101Options::number1),
      Field(Table::VT_NUMBER_7, &Table::number_7, &Item8101Options::number2),
      Field(Table::VT_NUMBER_8, &Table::number_8, &Item8101Options::number3),
  };
};

template <>
struct TableMap<Item8101Triple> {
  using Native = Item8101Triple;
  using Table = schema::Triple32;
  static constexpr const char* kName = "Triple32";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Item8101Triple::number1),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Item8101Triple::number2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Item8101Triple::number3),
  };
};

template <>
struct TableMap<Item8101Settings> {
  using Native = Item8101Settings;
  using Table = schema::SubscribeItem37B;
  static constexpr const char* kName = "SubscribeItem37B";
  // Three option sub-tables alternate with three triples on the wire. part_0, part_2 and part_4 go
  // to options1 to options3, and triple_1, triple_3 and triple_5 go to triple1 to triple3.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_PART_0, &Table::part_0, &Item8101Settings::options1),
      Field(Table::VT_TRIPLE_1, &Table::triple_1, &Item8101Settings::triple1),
      Field(Table::VT_PART_2, &Table::part_2, &Item8101Settings::options2),
      Field(Table::VT_TRIPLE_3, &Table::triple_3, &Item8101Settings::triple2),
      Field(Table::VT_PART_4, &Table::part_4, &Item8101Settings::options3),
      Field(Table::VT_TRIPLE_5, &Table::triple_5, &Item8101Settings::triple3),
  };
};

template <>
struct TableMap<Item8101Bytes> {
  using Native = Item8101Bytes;
  using Table = schema::SubscribeItem37CA;
  static constexpr const char* kName = "SubscribeItem37CA";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_BYTE_0, &Table::byte_0, &Item8101Bytes::byte1),
      Field(Table::VT_BYTE_1, &Table::byte_1, &Item8101Bytes::byte2),
      Field(Table::VT_BYTE_2, &Table::byte_2, &Item8101Bytes::byte3),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Item8101Bytes::number),
  };
};

template <>
struct TableMap<Item8101Number> {
  using Native = Item8101Number;
  using Table = schema::Single32;
  static constexpr const char* kName = "Single32";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &Item8101Number::number),
  };
};

template <>
struct TableMap<Item8101Record> {
  using Native = Item8101Record;
  using Table = schema::SubscribeItem37C;
  static constexpr const char* kName = "SubscribeItem37C";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Item8101Record::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Item8101Record::name),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Item8101Record::number1),
      Field(Table::VT_NUMBER_3, &Table::number_3, &Item8101Record::number2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Item8101Record::number3),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Item8101Record::number4),
      Field(Table::VT_PART_6, &Table::part_6, &Item8101Record::bytes),
      Field(Table::VT_PART_7, &Table::part_7, &Item8101Record::number),
  };
};

// The settings sub-table is always written.
template <>
struct TableMap<Item8101> {
  using Native = Item8101;
  using Table = schema::SubscribeItem37;
  static constexpr const char* kName = "SubscribeItem37";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Item8101::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Item8101::kind),
      Field(Table::VT_TEXT_2, &Table::text_2, &Item8101::name),
      Field(Table::VT_LIST_3, &Table::list_3, &Item8101::groups),
      Field(Table::VT_PART_4, &Table::part_4, &Item8101::settings),
      Field(Table::VT_LIST_5, &Table::list_5, &Item8101::records),
  };
};

// ---- The element rules of the state's lists ---------------------------------------------------------
// A state list leaves out an element that lacks what it needs; the same records elsewhere (requests,
// pushed messages) keep their own maps.

// The record's usual map, except that an element without the field at offset-table entry kVt is left
// out of its list.
template <class Record, flatbuffers::voffset_t kVt>
struct SkipWithoutMap {
  using Native = Record;
  using Table = typename TableMap<Record>::Table;
  // Takes its table and name from the record's usual map, so a state list using this map reads and
  // writes the same table as that map.
  static constexpr const char* kName = TableMap<Record>::kName;
  // Turns on the skip rule. With the one field made required below, an element that lacks that
  // field is left out of the state list.
  static constexpr bool kSkipIncomplete = true;
  static constexpr auto kFields = []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr const auto& fields = TableMap<Record>::kFields;
    // Only the presence changes, and only for the field at kVt. For StateScheduleMap's four
    // fields, the third (bytes_3) becomes kRequired, while token, text_2 and flag_4 keep their own
    // presence. A kVt that matches no field would give the usual fields with skipping turned on.
    return FieldList{Field(FieldAt<I>(fields).vt, FieldAt<I>(fields).accessor, FieldAt<I>(fields).access,
                           FieldAt<I>(fields).vt == kVt ? kRequired : FieldAt<I>(fields).presence)...};
  }
  (std::make_index_sequence<std::decay_t<decltype(TableMap<Record>::kFields)>::kSize>());
};
// A display without its state, a schedule without its entries.
using StateDisplayMap = SkipWithoutMap<Display, schema::Display::VT_STATE>;
using StateScheduleMap = SkipWithoutMap<Schedule, schema::Schedule::VT_BYTES_3>;

// An element of list 41 without its text.
template <>
struct TableMap<TextByte> {
  using Native = TextByte;
  using Table = schema::SubscribeItem41;
  static constexpr const char* kName = "SubscribeItem41";
  static constexpr bool kSkipIncomplete = true;
  // text_0 is the only required field, so an element with its text but no number_1 is kept.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &TextByte::text, kRequired),
      Field(Table::VT_NUMBER_1, &Table::number_1, &TextByte::value),
  };
};

// A node's endpoint counts only with its text: a single endpoint without it reads as the empty text and
// 0, and an element of the endpoint list without it is left out.
struct StateEndpointMap {
  using Native = NodeAddress;
  using Table = schema::NodeItem;
  static constexpr const char* kName = "NodeItem";
  static constexpr bool kSkipIncomplete = true;
  // Requiring text_0 alongside kSkipIncomplete means a list read through this map drops endpoints
  // that have no text.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &NodeAddress::text, kRequired),
      Field(Table::VT_NUMBER_1, &Table::number_1, &NodeAddress::number),
  };
};
// Named by With<StateNodeMap> on the snapshot's nodes field below.
struct StateNodeMap {
  using Native = Node;
  using Table = schema::Node;
  static constexpr const char* kName = "Node";
  // Reuses the usual Node fields unchanged, so every difference from the usual node read lives in
  // AfterRead.
  static constexpr auto kFields = TableMap<Node>::kFields;
  // Runs on the table and the node already read, and corrects the three endpoint members under the
  // state's rules.
  static void AfterRead(const Table& table, Node& out) {
    // Whatever the usual read put in address1, its number included, is replaced by the default
    // when item_9 or its text_0 is missing.
    if (table.item_9() == nullptr || table.item_9()->text_0() == nullptr) out.address1 = {};
    // The same rule for address2 and item_12.
    if (table.item_12() == nullptr || table.item_12()->text_0() == nullptr) out.address2 = {};
    // Without items_13 the addresses stay as the usual read left them; with it they are rebuilt
    // below.
    if (table.items_13() == nullptr) return;
    out.addresses.clear();  // read again under the list's own rule
    // Reads the list again through StateEndpointMap, so an element without text_0 is dropped. Of
    // three endpoints where the second lacks its text, addresses ends up with the first and the
    // third.
    ReadTableList<StateEndpointMap>(*table.items_13(), out.addresses);
  }
};

// ---- The two snapshots ------------------------------------------------------------------------------

// The server log of the snapshots: a message without text is left out.
struct StateLogMessageMap {
  using Native = LogMessage;
  using Table = schema::LogMessage;
  static constexpr const char* kName = "LogMessage";
  static constexpr bool kSkipIncomplete = true;
  // The same fields as the usual log-message map, with only the skip rule added. Which field
  // counts as required comes from that map's own field list.
  static constexpr auto kFields = TableMap<LogMessage>::kFields;
};

// The members both state replies carry, in field order, under the same field names.
template <class Table, class State>
constexpr auto SnapshotFields() {
  // Both reply tables are generated with the same slot names for these twenty fields, so one
  // function template builds the list for either table. Renaming one of these fields in only one
  // schema stops this from compiling for that table.
  return FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &State::text1),
      Field(Table::VT_TEXT_1, &Table::text_1, &State::text2),
      Field(Table::VT_TEXT_2, &Table::text_2, &State::text3),
      Field(Table::VT_NUMBER_3, &Table::number_3, &State::integer1),
      Field(Table::VT_TEXT_4, &Table::text_4, &State::text4),
      Field(Table::VT_TEXT_5, &Table::text_5, &State::text5),
      Field(Table::VT_VERSION, &Table::version, &State::version),
      Field(Table::VT_NUMBER_7, &Table::number_7, &State::value1),
      Field(Table::VT_TEXT_LIST_8, &Table::text_list_8, &State::textList1),
      Field(Table::VT_TEXT_LIST_9, &Table::text_list_9, &State::textList2),
      Field(Table::VT_ONVIF_USERS, &Table::onvif_users, &State::onvifUsers),
      Field(Table::VT_GROUPS, &Table::groups, &State::groups),
      Field(Table::VT_USERS, &Table::users, &State::users),
      Field(Table::VT_FILES, &Table::files, &State::files),
      Field(Table::VT_RECEIVERS, &Table::receivers, &State::receivers),
      Field(Table::VT_RECORDINGS, &Table::recordings, &State::recordings),
      Field(Table::VT_SERVER_LOG_MESSAGES, &Table::server_log_messages,
            With<StateLogMessageMap>(&State::serverLogMessages)),
      Field(Table::VT_NUMBER_17, &Table::number_17, &State::integer2),
      Field(Table::VT_ENTRIES_A, &Table::entries_a, With<StateEntryAMap>(&State::maps)),
      Field(Table::VT_ENTRIES_B, &Table::entries_b, &State::valueTextItems),
  };
}

// GetStateResponse read into StateSnapshot or GETSTATERESPONSE. The reply's required fields are checked
// apart (MissingSnapshotField), since each missing one has its own message.
template <class State>
struct GetStateResponseMap {
  using Native = State;
  using Table = schema::GetStateResponse;
  static constexpr const char* kName = "GetStateResponse";
  // ConcatFields appends layouts and lat_long after the shared twenty fields, giving this reply
  // twenty-two.
  static constexpr auto kFields =
      ConcatFields(SnapshotFields<Table, State>(), FieldList{
                                                       Field(Table::VT_LAYOUTS, &Table::layouts, &State::layouts),
                                                       Field(Table::VT_LAT_LONG, &Table::lat_long, &State::location),
                                                   });
};

// SubscribeResponse read into ServerState or SUBSCRIBERESPONSE, and written from ServerState. The spatial
// items of field 63 are read but never written.
template <class State>
struct SubscribeResponseMap {
  using Native = State;
  using Table = schema::SubscribeResponse;
  static constexpr const char* kName = "SubscribeResponse";
  // Adds the subscription's own fifty-eight fields, from number_20 on, after the shared twenty.
  // displays, nodes and schedules use the state variants above, while the other lists use their
  // records' usual maps. kNotWritten keeps items_63 out of built tables.
  static constexpr auto kFields =
      ConcatFields(SnapshotFields<Table, State>(),
                   FieldList{
                       Field(Table::VT_NUMBER_20, &Table::number_20, &State::integer3),
                       Field(Table::VT_NUMBER_21, &Table::number_21, &State::integer4),
                       Field(Table::VT_NUMBER_22, &Table::number_22, &State::integer5),
                       Field(Table::VT_LAYOUTS, &Table::layouts, &State::layouts),
                       Field(Table::VT_NUMBER_24, &Table::number_24, &State::value2),
                       Field(Table::VT_LAT_LONG, &Table::lat_long, &State::location),
                       Field(Table::VT_PAIRS_26, &Table::pairs_26, &State::valuePairs),
                       Field(Table::VT_TEXT_27, &Table::text_27, &State::text6),
                       Field(Table::VT_BYTE_28, &Table::byte_28, &State::byteValue1),
                       Field(Table::VT_TEXT_29, &Table::text_29, &State::text7),
                       Field(Table::VT_NUMBER_30, &Table::number_30, &State::value3),
                       Field(Table::VT_TEXT_LIST_31, &Table::text_list_31, &State::textList3),
                       Field(Table::VT_PLUGINS, &Table::plugins, &State::plugins),
                       Field(Table::VT_ITEMS_33, &Table::items_33, &State::stringPairs),
                       Field(Table::VT_EVENT_ACTIONS, &Table::event_actions, &State::eventActions),
                       Field(Table::VT_MQTT_SETTINGS, &Table::mqtt_settings, &State::mqtt),
                       Field(Table::VT_NUMBER_36, &Table::number_36, &State::value4),
                       Field(Table::VT_ITEMS_37, &Table::items_37, &State::items8101),
                       Field(Table::VT_ITEMS_38, &Table::items_38, &State::mediaProfiles),
                       Field(Table::VT_NUMBERS_39, &Table::numbers_39, &State::shortList1),
                       Field(Table::VT_TEXT_40, &Table::text_40, &State::text8),
                       Field(Table::VT_ITEMS_41, &Table::items_41, &State::textBytes),
                       Field(Table::VT_DISPLAYS, &Table::displays, With<StateDisplayMap>(&State::displays)),
                       Field(Table::VT_NUMBERS_43, &Table::numbers_43, &State::shortList2),
                       Field(Table::VT_NUMBERS_44, &Table::numbers_44, &State::shortList3),
                       Field(Table::VT_NUMBER_45, &Table::number_45, &State::shortValue1),
                       Field(Table::VT_NUMBER_46, &Table::number_46, &State::shortValue2),
                       Field(Table::VT_FLAG_47, &Table::flag_47, &State::flag1),
                       Field(Table::VT_ITEMS_48, &Table::items_48, &State::numberedStrings),
                       Field(Table::VT_ITEMS_49, &Table::items_49, &State::byteIntTriples),
                       Field(Table::VT_FLAG_50, &Table::flag_50, &State::flag2),
                       Field(Table::VT_BOOKMARKS, &Table::bookmarks, &State::bookmarks),
                       Field(Table::VT_TEXT_52, &Table::text_52, &State::text9),
                       Field(Table::VT_FLAG_53, &Table::flag_53, &State::flag3),
                       Field(Table::VT_BYTE_54, &Table::byte_54, &State::byteValue2),
                       Field(Table::VT_TEXT_55, &Table::text_55, &State::text10),
                       Field(Table::VT_TEXT_56, &Table::text_56, &State::text11),
                       Field(Table::VT_LDAP_SETTINGS, &Table::ldap_settings, &State::ldap),
                       Field(Table::VT_ITEMS_58, &Table::items_58, &State::nodeRecordings),
                       Field(Table::VT_TEXT_59, &Table::text_59, &State::text12),
                       Field(Table::VT_NUMBER_60, &Table::number_60, &State::value5),
                       Field(Table::VT_TEXT_61, &Table::text_61, &State::text13),
                       Field(Table::VT_CLIPS, &Table::clips, &State::clips),
                       Field(Table::VT_ITEMS_63, &Table::items_63, &State::spatialItems, kNotWritten),
                       Field(Table::VT_FLAG_64, &Table::flag_64, &State::flag4),
                       Field(Table::VT_ITEMS_65, &Table::items_65, &State::ioDevices),
                       Field(Table::VT_BYTE_66, &Table::byte_66, &State::byteValue3),
                       Field(Table::VT_TEXT_67, &Table::text_67, &State::text14),
                       Field(Table::VT_ITEMS_68, &Table::items_68, &State::typedStrings),
                       Field(Table::VT_ITEMS_69, &Table::items_69, &State::shellyDevices),
                       Field(Table::VT_RTMP_OUTPUTS, &Table::rtmp_outputs, &State::rtmpOutputs),
                       Field(Table::VT_TEXT_71, &Table::text_71, &State::text15),
                       Field(Table::VT_NODES, &Table::nodes, With<StateNodeMap>(&State::nodes)),
                       Field(Table::VT_SCHEDULES, &Table::schedules, With<StateScheduleMap>(&State::schedules)),
                       Field(Table::VT_SMTP_SERVERS, &Table::smtp_servers, &State::smtpServers),
                       Field(Table::VT_HARDWARE_STATS, &Table::hardware_stats, &State::hardwareStats),
                       Field(Table::VT_FLAG_76, &Table::flag_76, &State::flag5),
                       Field(Table::VT_FLAG_77, &Table::flag_77, &State::flag6),
                   });
};

// The first required field that a snapshot reply lacks, in the order the client reports them: "Parameters"
// (a parameter text, the version or one of the first two text lists), then the main lists by name;
// nullptr when all are there. Fields 0 to 16 are the same in both snapshot tables.
template <class Table>
const char* MissingSnapshotField(const Table& table) {
  // Relies on the generated accessors returning null for an absent text, struct or vector.
  // number_3 and text_5 are not checked, so a reply lacking text_5 still passes.
  const bool parameters = table.text_0() && table.text_1() && table.text_2() && table.text_4() && table.version() &&
                          table.text_list_8() && table.text_list_9();
  // Any of the seven missing gives the same answer: a reply lacking only text_list_9 reports
  // "Parameters", not a list name.
  if (!parameters) return "Parameters";
  // The lists are checked in this order, so the first missing one is the one named: a reply
  // lacking both groups and files reports "Groups".
  const std::pair<bool, const char*> lists[] = {
      {table.onvif_users() != nullptr, "ONVIF users"},
      {table.groups() != nullptr, "Groups"},
      {table.users() != nullptr, "Users"},
      {table.files() != nullptr, "Files"},
      {table.receivers() != nullptr, "Receivers"},
      {table.recordings() != nullptr, "Recordings"},
      {table.server_log_messages() != nullptr, "server log messages"},
  };
  for (const auto& [present, name] : lists) {
    if (!present) return name;
  }
  // A null result covers only the fields checked here; other fields of the reply may still be
  // absent.
  return nullptr;
}

// ---- Compiled once ----------------------------------------------------------------------------------
// The readers and builders of the state's element maps are large templates. They are instantiated in
// client/model/state_maps_*.cpp only, one family per unit, and every unit that includes this header uses
// those instead of compiling its own copy. (The snapshot tables' own readers are not declared here:
// naming them costs every includer more than compiling them costs the few units that use them.)

// The element maps of the state's lists and sub-tables, by family (one unit each).
// clang-format off: one row per line (clang-format lays such lists out differently on each run)
#define TAVORIN_STATE_ELEMENT_MAPS_USERS(X) \
  X(TableMap<OnvifUser>)                    \
  X(TableMap<Group>)                        \
  X(TableMap<User>)                         \
  X(TableMap<File>)                         \
  X(TableMap<Receiver>)                     \
  X(TableMap<Recording>)                    \
  X(StateLogMessageMap)                     \
  X(TableMap<Layout>)                       \
  X(TableMap<NodeRecordings>)
// The second family of maps. Like the first, each row is handed to whatever macro X is: the extern
// declarer below, or the defining unit's macro with an empty Extern.
#define TAVORIN_STATE_ELEMENT_MAPS_OBJECTS(X) \
  X(TableMap<Plugin>)                         \
  X(TableMap<EventAction>)                    \
  X(TableMap<Mqtt>)                           \
  X(TableMap<Bookmark>)                       \
  X(TableMap<Ldap>)                           \
  X(TableMap<Clip>)                           \
  X(TableMap<IO>)                             \
  X(TableMap<RtmpOutput>)                     \
  X(TableMap<SmtpServer>)                     \
  X(StateNodeMap)                             \
  X(StateScheduleMap)                         \
  X(StateDisplayMap)                          \
  X(TableMap<HardwareStats>)
// The third family, for the state items. Adding a row here declares its reader and builder extern,
// so the matching unit must instantiate them too or the link fails.
#define TAVORIN_STATE_ELEMENT_MAPS_ITEMS(X) \
  X(StateEntryAMap)                         \
  X(TableMap<ValueTextItem>)                \
  X(TableMap<StringPair>)                   \
  X(TableMap<Item8101>)                     \
  X(TableMap<MediaProfile>)                 \
  X(TableMap<TextByte>)                     \
  X(TableMap<NumberedStrings>)              \
  X(TableMap<ByteIntTriple>)                \
  X(TableMap<SpatialItem>)                  \
  X(TableMap<TypedString>)                  \
  X(TableMap<ShellyDevice>)
// clang-format on
// `Extern` is `extern` for the declarations here and empty for the definitions.
#define TAVORIN_STATE_READER_INSTANCE(Extern, Map) \
  Extern template const char* ReadTable<Map>(const Map::Table&, Map::Native&);
// Declares or defines the explicit instantiation of BuildTable for one map. With Extern set to
// extern, an includer may call it but compiles no body of its own.
#define TAVORIN_STATE_BUILDER_INSTANCE(Extern, Map) \
  Extern template flatbuffers::Offset<Map::Table> BuildTable<Map>(flatbuffers::FlatBufferBuilder&, const Map::Native&);
// Each map gets three instantiations: the single-table reader, the builder and the list reader
// into a std::vector. A list held in any other container does not match the third and is
// instantiated where it is used.
#define TAVORIN_STATE_ELEMENT_MAP_INSTANCES(Extern, Map)                    \
  TAVORIN_STATE_READER_INSTANCE(Extern, Map)                                \
  TAVORIN_STATE_BUILDER_INSTANCE(Extern, Map)                               \
  Extern template const char* ReadTableList<Map, std::vector<Map::Native>>( \
      const flatbuffers::Vector<flatbuffers::Offset<Map::Table>>&, std::vector<Map::Native>&);

// Binds Extern to extern, so each list row expands to declarations only.
#define TAVORIN_STATE_EXTERN_ELEMENT(Map) TAVORIN_STATE_ELEMENT_MAP_INSTANCES(extern, Map)
// Expands all three families. Every map named in them needs one matching definition in some unit,
// or calls from includers stay unresolved at link time.
TAVORIN_STATE_ELEMENT_MAPS_USERS(TAVORIN_STATE_EXTERN_ELEMENT)
TAVORIN_STATE_ELEMENT_MAPS_OBJECTS(TAVORIN_STATE_EXTERN_ELEMENT)
TAVORIN_STATE_ELEMENT_MAPS_ITEMS(TAVORIN_STATE_EXTERN_ELEMENT)
#undef TAVORIN_STATE_EXTERN_ELEMENT

}  // namespace tavorin::client
