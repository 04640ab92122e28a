// The authenticate and change requests as the server receives them: field ids that do not follow the
// argument order, fields the client never writes, defaults left out, optional texts, positions made of
// two optional coordinates, flag vectors and nested entry tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/connection/quiet_client.hpp"
#include "requests_change_generated.h"
#include "requests_generated.h"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/table_fields.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FieldSlot;
using Strings = std::vector<std::string>;
using Tokens = std::vector<std::uint64_t>;

// Waits for the reply (the server keeps the body before it answers) and returns its error: a body that
// is not a well-formed table of its request type is answered with an error.
template <class Future>
Error Replied(Future future) {
  // The wait is bounded so that a request the server never answers fails the comparison with this
  // error instead of blocking the test in get().
  if (future.wait_for(10s) != std::future_status::ready) return Error(-1, "no reply");
  // A future can be read only once, so the caller hands it over by value and gets back only the
  // error of the reply.
  return future.get().error;
}
template <class Future>
void Sent(Future future) {
  // A default Error means the server took the body as a well-formed table. Because the reply comes
  // only after the body is kept, a LastBody call after Sent always sees this request.
  EXPECT_EQ(Replied(std::move(future)), Error());
}

// Generated tables and the raw table they are.
template <class Table>
const Table& As(const flatbuffers::Table& table) {
  // The cast keeps the address, so the generated accessors read the same buffer that the raw table
  // points into.
  return reinterpret_cast<const Table&>(table);
}
template <class Table>
const flatbuffers::Table& Raw(const Table& table) {
  return reinterpret_cast<const flatbuffers::Table&>(table);
}

// One client connected to the fake server over TLS on loopback, and the bodies that reached the server.
class ChangeRequests : public testing_support::ConnectedClientTest<> {
 protected:
  ChangeRequests() : ConnectedClientTest("ChangeRequests", 1) {}
  // Each test starts with a connected client, so the requests in a test body can be sent at once.
  void SetUp() override { Start(); }

  // The body of the last request of `type` that the server received.
  const flatbuffers::Table& LastBody(MessageType type) {
    // The server returns every body of that message type it has kept, in arrival order, keyed by
    // the numeric value of the type.
    const auto bodies = server_->RequestBodies(static_cast<std::uint16_t>(type));
    // An empty list means no request of this type reached the server.
    EXPECT_FALSE(bodies.empty());
    // When no body arrived, the failure above is already recorded and eight zero bytes are kept,
    // so the root lookup below still has memory to read.
    last_ = bodies.empty() ? std::string(8, '\0') : bodies.back();
    // The returned table points into last_, so it stays valid only until the next LastBody or Last
    // call replaces that string.
    return *flatbuffers::GetRoot<flatbuffers::Table>(last_.data());
  }
  template <class Table>
  const Table& Last(MessageType type) {
    return As<Table>(LastBody(type));
  }

  // Owns the bytes of the body most recently fetched; every table reference handed out by this
  // fixture points into it.
  std::string last_;
};

// FieldSlot turns the field id into the slot that CheckField looks up, and the result is true only
// when the client wrote that field. A scalar left at its default and a field never written both
// give false.
bool Has(const flatbuffers::Table& table, int id) { return table.CheckField(FieldSlot(id)); }

// A missing list and an empty list both come back as an empty vector, so tests that must tell them
// apart check Has first.
Strings Texts(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list) {
  Strings texts;
  if (list != nullptr) {
    for (const auto* s : *list) texts.push_back(s->str());
  }
  return texts;
}

template <class T>
std::vector<T> Values(const flatbuffers::Vector<T>* list) {
  // Copies the elements so they can be compared with a plain vector; a null list gives an empty
  // one.
  return list == nullptr ? std::vector<T>{} : std::vector<T>(list->begin(), list->end());
}

// ---- Bodies built from a field list: every field read back by id ----------------------------------

// The arguments of a call: argument p (counted from 1) carries p, "t<p>", {"t<p>"} or {p}, so each
// field tells which argument filled it; or every argument is zero or empty.
struct Positions {
  // When set, every accessor yields 0 or an empty value, so the same call can check what happens
  // to defaults.
  bool zero = false;
  // For example, N(3) is 3, and with zero set it is 0.
  std::uint64_t N(int p) const { return zero ? 0 : static_cast<std::uint64_t>(p); }
  // For example, S(3) is "t3", and with zero set it is the empty string.
  std::string S(int p) const { return zero ? std::string() : "t" + std::to_string(p); }
  Strings L(int p) const { return zero ? Strings{} : Strings{S(p)}; }
  Tokens U(int p) const { return zero ? Tokens{} : Tokens{N(p)}; }
  // Two bytes, the position followed by a 0. For example, B(4) gives {4, 0}, and with zero set it
  // gives an empty vector.
  std::vector<std::uint8_t> B(int p) const {
    return zero ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{static_cast<std::uint8_t>(p), 0};
  }
};

// What a field holds: a scalar of a width, a text, a list, or nothing (never written by the client).
enum class Kind { kNone, kU8, kU32, kU64, kText, kTexts, kTokens, kBytes };
struct Slot {
  Kind kind;
  // Position 0 is used only with kNone, where no argument fills the field.
  int position;  // of the argument that fills the field
};
// This relies on the enum order: every kind from kText on is a text or a list, and every kind
// before it is a scalar. Moving an enumerator across kText would change which fields the zero pass
// expects to be present.
bool IsReference(Kind kind) { return kind >= Kind::kText; }

// Each field holds what its argument was given: scalars only when not 0, texts and lists always.
void ExpectFields(const flatbuffers::Table& table, const std::vector<Slot>& slots, const Positions& values) {
  // Slots are indexed by field id, so slots[id] describes field id of the table, not argument id.
  for (int id = 0; id < static_cast<int>(slots.size()); ++id) {
    const auto [kind, p] = slots[id];
    SCOPED_TRACE("field " + std::to_string(id));
    // A field no argument fills must be absent, and so must a scalar given 0. Texts and lists are
    // written even when empty, so they are checked like any other value.
    if (kind == Kind::kNone || (values.zero && !IsReference(kind))) {
      EXPECT_FALSE(Has(table, id));
      continue;
    }
    // ASSERT leaves ExpectFields at the first missing field, so the GetPointer calls below never
    // dereference a null pointer.
    ASSERT_TRUE(Has(table, id));
    switch (kind) {
      case Kind::kU8:
        // Every position used in the cases is at most 54, so N(p) fits the 8-bit width and
        // compares equal after widening.
        EXPECT_EQ(table.GetField<std::uint8_t>(FieldSlot(id), 0), values.N(p));
        break;
      case Kind::kU32:
        EXPECT_EQ(table.GetField<std::uint32_t>(FieldSlot(id), 0), values.N(p));
        break;
      case Kind::kU64:
        EXPECT_EQ(table.GetField<std::uint64_t>(FieldSlot(id), 0), values.N(p));
        break;
      case Kind::kText:
        EXPECT_EQ(table.GetPointer<const flatbuffers::String*>(FieldSlot(id))->str(), values.S(p));
        break;
      case Kind::kTexts:
        EXPECT_EQ(Texts(table.GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>*>(
                      FieldSlot(id))),
                  values.L(p));
        break;
      case Kind::kTokens:
        EXPECT_EQ(Values(table.GetPointer<const flatbuffers::Vector<std::uint64_t>*>(FieldSlot(id))), values.U(p));
        break;
      case Kind::kBytes:
        EXPECT_EQ(Values(table.GetPointer<const flatbuffers::Vector<std::uint8_t>*>(FieldSlot(id))), values.B(p));
        break;
      // Never reached, because kNone fields take the continue above; the case only completes the
      // switch.
      case Kind::kNone:
        break;
    }
  }
}

struct FieldCase {
  const char* name;
  MessageType type;
  // slots[i] gives the kind of field i and the argument that fills it.
  std::vector<Slot> slots;  // by field id
  // A plain function pointer, so each case's lambda must capture nothing.
  void (*call)(QuietClient&, const Positions&);
};

// Short aliases keep the field tables below on one grid.
constexpr Kind kU8 = Kind::kU8, kU32 = Kind::kU32, kU64 = Kind::kU64, kText = Kind::kText, kTexts = Kind::kTexts,
               kTokens = Kind::kTokens, kNone = Kind::kNone, kBytes = Kind::kBytes;

TEST_F(ChangeRequests, EachFieldHoldsItsArgument) {
  // Field ids often differ from argument order. In ChangeGroup, field 5 holds argument 16, a token
  // list, and field 14 holds argument 3, a text. In the non-zero pass they must read {16} and
  // "t3".
  const FieldCase cases[] = {
      {"AuthenticateDisplay",
       MessageType::AUTHENTICATEDISPLAY,
       {{kU64, 1}, {kText, 2}},
       [](QuietClient& c, const Positions& v) { Sent(c.AuthenticateDisplay(v.N(1), v.S(2))); }},
      {"AuthenticateNode",
       MessageType::AUTHENTICATENODE,
       {{kU64, 1}, {kText, 2}},
       [](QuietClient& c, const Positions& v) { Sent(c.AuthenticateNode(v.N(1), v.S(2))); }},
      {"ChangeMap",
       MessageType::CHANGEMAP,
       {{kU64, 1}, {kText, 2}, {kText, 3}, {kBytes, 4}},
       [](QuietClient& c, const Positions& v) { Sent(c.ChangeMap(v.N(1), v.S(2), v.S(3), v.B(4))); }},
      {"ChangeReceiver",
       MessageType::CHANGERECEIVER,
       {{kU64, 1}, {kU8, 2}, {kText, 3}, {kText, 4}, {kText, 5}, {kTexts, 6}},
       [](QuietClient& c, const Positions& v) {
         // Argument 2 is a number that the table keeps as a single byte in field 1.
         Sent(c.ChangeReceiver(v.N(1), v.N(2), v.S(3), v.S(4), v.S(5), v.L(6)));
       }},
      // Fields 5 and 6 are never written.
      {"ChangeRTMPOutput",
       MessageType::CHANGERTMPOUTPUT,
       {{kU64, 1}, {kText, 2}, {kU64, 3}, {kText, 4}, {kText, 5}, {kNone, 0}, {kNone, 0}},
       [](QuietClient& c, const Positions& v) { Sent(c.ChangeRTMPOutput(v.N(1), v.S(2), v.N(3), v.S(4), v.S(5))); }},
      {"ChangeGroup",
       MessageType::CHANGEGROUP,
       {{kU64, 1}, {kText, 2}, {kU8, 7},  {kU8, 8},  {kU8, 15}, {kTokens, 16}, {kU8, 10},  {kU8, 12},
        {kU8, 13}, {kU8, 14},  {kU8, 6},  {kU8, 11}, {kU8, 9},  {kU8, 5},      {kText, 3}, {kU8, 4},
        {kU8, 17}, {kU8, 18},  {kU8, 19}, {kU8, 20}, {kU8, 21}, {kU8, 22},     {kU8, 23},  {kU8, 24}},
       [](QuietClient& c, const Positions& v) {
         // Arguments 4 to 15 are scattered over fields 2 to 15, while arguments 17 to 24 fill
         // fields 16 to 23 in order.
         Sent(c.ChangeGroup(v.N(1), v.S(2), v.S(3), v.N(4), v.N(5), v.N(6), v.N(7), v.N(8), v.N(9), v.N(10), v.N(11),
                            v.N(12), v.N(13), v.N(14), v.N(15), v.U(16), v.N(17), v.N(18), v.N(19), v.N(20), v.N(21),
                            v.N(22), v.N(23), v.N(24)));
       }},
      // The file tokens come last among the arguments and in the middle of the table.
      {"ChangeTrack",
       MessageType::CHANGETRACK,
       {{kU64, 1},
        {kU32, 2},
        {kU8, 3},
        {kText, 4},
        {kU8, 5},
        {kU8, 6},
        {kU8, 7},
        {kU32, 8},
        {kTokens, 12},
        {kU8, 9},
        {kU32, 10},
        {kU32, 11}},
       [](QuietClient& c, const Positions& v) {
         // Argument 12 fills field 8, and arguments 9, 10 and 11 fill fields 9, 10 and 11.
         Sent(c.ChangeTrack(v.N(1), v.N(2), v.N(3), v.S(4), v.N(5), v.N(6), v.N(7), v.N(8), v.N(9), v.N(10), v.N(11),
                            v.U(12)));
       }},
      {"ChangeTrack2",
       MessageType::CHANGETRACK2,
       {{kU64, 2},   {kU32, 3},    {kU64, 4},    {kU64, 5},    {kU64, 6},    {kU32, 7},     {kU64, 8},    {kU64, 9},
        {kText, 13}, {kU8, 14},    {kU8, 15},    {kU8, 16},    {kU32, 17},   {kTokens, 21}, {kText, 22},  {kText, 23},
        {kText, 24}, {kTexts, 25}, {kTexts, 26}, {kTexts, 27}, {kU32, 30},   {kU64, 31},    {kU64, 32},   {kU8, 33},
        {kU8, 18},   {kU32, 19},   {kU32, 20},   {kU32, 34},   {kU64, 35},   {kU64, 36},    {kU8, 37},    {kU64, 38},
        {kU32, 39},  {kU64, 40},   {kU64, 41},   {kU8, 42},    {kTexts, 43}, {kU8, 44},     {kTexts, 29}, {kU32, 10},
        {kU64, 11},  {kU64, 12},   {kTexts, 28}, {kU8, 45},    {kU8, 46},    {kU8, 1},      {kU32, 47},   {kU64, 48},
        {kU64, 49},  {kTexts, 50}, {kU32, 51},   {kU64, 52},   {kU64, 53},   {kTexts, 54}},
       [](QuietClient& c, const Positions& v) {
         // Argument 1 lands in field 45 and argument 2 in field 0. The texts and lists of
         // arguments 13 and 21 to 29 are spread between fields 8 and 42.
         Sent(c.ChangeTrack2(v.N(1), v.N(2), v.N(3), v.N(4), v.N(5), v.N(6), v.N(7), v.N(8), v.N(9), v.N(10), v.N(11),
                             v.N(12), v.S(13), v.N(14), v.N(15), v.N(16), v.N(17), v.N(18), v.N(19), v.N(20), v.U(21),
                             v.S(22), v.S(23), v.S(24), v.L(25), v.L(26), v.L(27), v.L(28), v.L(29), v.N(30), v.N(31),
                             v.N(32), v.N(33), v.N(34), v.N(35), v.N(36), v.N(37), v.N(38), v.N(39), v.N(40), v.N(41),
                             v.N(42), v.L(43), v.N(44), v.N(45), v.N(46), v.N(47), v.N(48), v.N(49), v.L(50), v.N(51),
                             v.N(52), v.N(53), v.L(54)));
       }},
  };
  // The first pass gives every argument a distinct non-zero value, so a field filled from the
  // wrong argument shows up. The second pass gives all zeros, which checks that zero scalars are
  // left out while empty texts and lists are still written.
  for (const bool zero : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (zero ? " zero" : ""));
      // Aggregate initialisation sets zero, the only member.
      const Positions values{zero};
      // Sent waits for the reply, so the body is stored on the server before LastBody fetches it.
      c.call(*client_, values);
      // Each pass sends a new request of every type, so LastBody reads the body of this pass, not
      // the earlier one.
      ExpectFields(LastBody(c.type), c.slots, values);
    }
  }
}

// ---- Hand-written bodies and nested tables ---------------------------------------------------------

// The fake server refuses this login; the body is what counts here.
TEST_F(ChangeRequests, AuthenticateStoresItsNumberOnlyWhenSetAndEveryText) {
  // The refusal comes back as code 3. The body is still kept, so the fields of a rejected login
  // can be checked.
  EXPECT_EQ(Replied(client_->Authenticate("admin", "cn", "key", "", 0)).code, 3);
  const auto& plain = LastBody(MessageType::AUTHENTICATE);
  // With the number given as 0, field 4 is not written.
  EXPECT_FALSE(Has(plain, 4));
  // The empty password is still written as a present, empty string.
  ASSERT_NE(As<schema::AuthenticateRequest>(plain).password(), nullptr);
  EXPECT_EQ(As<schema::AuthenticateRequest>(plain).password()->str(), "");
  // Sending the number as 1 makes the second body store it, and the accessor reads it back.
  EXPECT_EQ(Replied(client_->Authenticate("admin", "cn", "key", "pw", 1)).code, 3);
  EXPECT_EQ(Last<schema::AuthenticateRequest>(MessageType::AUTHENTICATE).caller_option(), 1);
}

// Given texts are written, also empty; absent ones are left out. The byte of an ONVIF user reads 1 when
// absent, so 1 is not stored and 0 is.
TEST_F(ChangeRequests, OptionalTextsAndTheOnvifUserByte) {
  struct Case {
    std::optional<std::string> a, b;
    std::uint8_t byte;
  };
  // The three cases are: both texts absent with byte 1, an empty first text with byte 0, and only
  // the second text with byte 2.
  const Case cases[] = {{std::nullopt, std::nullopt, 1}, {"", std::nullopt, 0}, {std::nullopt, "name", 2}};
  for (const auto& c : cases) {
    Sent(client_->ChangeONVIFUser(5, c.a, c.b, c.byte));
    const auto& body = LastBody(MessageType::CHANGEONVIFUSER);
    const auto& user = As<schema::ChangeONVIFUserRequest>(body);
    // The field is present exactly when a text was given, so the empty string in the second case
    // still counts as present.
    EXPECT_EQ(Has(body, 1), c.a.has_value());
    EXPECT_EQ(Has(body, 2), c.b.has_value());
    if (c.a) {
      EXPECT_EQ(user.text_a()->str(), *c.a);
    }
    if (c.b) {
      EXPECT_EQ(user.text_b()->str(), *c.b);
    }
    // Only byte 1 is left out. For example, case one stores nothing in field 3, while cases two
    // and three store 0 and 2.
    EXPECT_EQ(Has(body, 3), c.byte != 1);
    // The accessor returns the given byte in every case, the omitted 1 included, because an absent
    // field reads as 1.
    EXPECT_EQ(user.byte_a(), c.byte);
    EXPECT_EQ(user.token(), 5u);
  }

  // With no text, a value of 0 and an empty list, only the list field is written.
  Sent(client_->ChangeUser(3, std::nullopt, 0, {}));
  const auto& kept = LastBody(MessageType::CHANGEUSER);
  EXPECT_FALSE(Has(kept, 1));
  EXPECT_FALSE(Has(kept, 2));
  EXPECT_TRUE(Has(kept, 3));  // the empty list
  Sent(client_->ChangeUser(3, std::string(), 9, {4, 5}));
  // This call replaces last_, so kept from above must not be read after it.
  const auto& user = Last<schema::ChangeUserRequest>(MessageType::CHANGEUSER);
  ASSERT_NE(user.text_a(), nullptr);
  EXPECT_EQ(user.text_a()->str(), "");
  EXPECT_EQ(user.value_a(), 9u);
  // The list keeps both tokens in the order given.
  EXPECT_EQ(Values(user.values_a()), (Tokens{4, 5}));
}

TEST_F(ChangeRequests, RecordingPositionOrientationAndBytes) {
  struct Case {
    std::optional<double> latitude, longitude;
    double orientation;
    bool position_stored, orientation_stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A position is stored only when both coordinates are given, so the first two cases have none.
  // Orientation -0.0 compares equal to 0.0 and is left out like it, while NaN compares unequal to
  // 0 and is written.
  const Case cases[] = {
      {1.5, std::nullopt, -0.0, false, false},
      {std::nullopt, 2.5, 0.0, false, false},
      {0.0, 0.0, nan, true, true},
      {-33.25, 151.5, 90.0, true, true},
  };
  for (const auto& c : cases) {
    // Only the orientation and the two coordinates vary between cases; every other argument stays
    // fixed.
    Sent(client_->ChangeRecording(7, "a", "b", "c", "d", "e", "", 3600, 2, 0, c.orientation, c.latitude, c.longitude,
                                  -2));
    const auto& body = LastBody(MessageType::CHANGERECORDING);
    const auto& recording = As<schema::ChangeRecordingRequest>(body);
    EXPECT_FALSE(Has(body, 8));                    // the active job is never sent
    EXPECT_EQ(recording.adaptive_streaming(), 2);  // the byte as given
    // Field 10 stays unwritten for these arguments.
    EXPECT_FALSE(Has(body, 10));
    EXPECT_EQ(Has(body, 11), c.orientation_stored);
    // NaN never equals itself, so a stored NaN can only be checked with isnan.
    if (std::isnan(c.orientation)) {
      EXPECT_TRUE(std::isnan(recording.orientation()));
    }
    // ASSERT stops the test before the coordinates below are read from a null position.
    ASSERT_EQ(recording.lat_long() != nullptr, c.position_stored);
    if (c.position_stored) {
      EXPECT_EQ(recording.lat_long()->latitude(), *c.latitude);
      EXPECT_EQ(recording.lat_long()->longitude(), *c.longitude);
    }
    // The cast compares the stored value as a signed 16-bit number, so -2 reads back whatever the
    // generated type of the field is.
    EXPECT_EQ(static_cast<std::int16_t>(recording.recording_type()), -2);
    // The seventh argument is the empty string, which is still written.
    ASSERT_NE(recording.text_6(), nullptr);
    EXPECT_EQ(recording.text_6()->str(), "");
    EXPECT_EQ(recording.text_1()->str(), "a");
    EXPECT_EQ(recording.description()->str(), "d");
  }
}

TEST_F(ChangeRequests, ScheduleFlagsOneBytePerFlag) {
  // The second pass uses an empty flag vector, which must still be written as an empty byte
  // vector.
  for (const auto& flags : {std::vector<bool>{true, false, true}, std::vector<bool>{}}) {
    Sent(client_->ChangeSchedule(4, "weekdays", flags));
    const auto* schedule = Last<schema::ChangeScheduleRequest>(MessageType::CHANGESCHEDULE).schedule();
    ASSERT_NE(schedule, nullptr);
    // The raw view is needed because Has works on flatbuffers::Table, not on the generated type.
    const auto& raw = Raw(*schedule);
    EXPECT_FALSE(Has(raw, 1));
    EXPECT_FALSE(Has(raw, 4));
    EXPECT_EQ(schedule->token(), 4u);
    EXPECT_EQ(schedule->text_2()->str(), "weekdays");
    ASSERT_NE(schedule->bytes_3(), nullptr);
    // Each flag becomes one byte, 1 for true and 0 for false. For example, {true, false, true}
    // gives {1, 0, 1}.
    EXPECT_EQ(Values(schedule->bytes_3()), std::vector<std::uint8_t>(flags.begin(), flags.end()));
  }
}

// The wrapped tables: every argument lands in the field of its name; the SMTP server's field 1 is never
// written.
TEST_F(ChangeRequests, BookmarkAndSmtpServerWrapTheirTables) {
  // The fifth argument is an empty list and the last is an empty text, which tests that empty
  // values are still written.
  Sent(client_->ChangeBookmark(11, "title", {1}, {2, 3}, {}, 100, 0, ""));
  const auto* bookmark = Last<schema::ChangeBookmarkRequest>(MessageType::CHANGEBOOKMARK).bookmark();
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(bookmark->id(), 11u);
  EXPECT_EQ(bookmark->title()->str(), "title");
  EXPECT_EQ(Values(bookmark->recording_tokens()), Tokens{1});
  EXPECT_EQ(Values(bookmark->groups()), (Tokens{2, 3}));
  // The empty users list must be present with size 0, not left out.
  ASSERT_NE(bookmark->users(), nullptr);
  EXPECT_EQ(bookmark->users()->size(), 0u);
  EXPECT_EQ(bookmark->start(), 100u);
  // Field 6 of the bookmark table stays unwritten for these arguments.
  EXPECT_FALSE(Has(Raw(*bookmark), 6));
  // The message, given as "", is written and is not null.
  ASSERT_NE(bookmark->message(), nullptr);

  Sent(client_->ChangeSMTPServer(12, "a", "b", 587, "c", "d", "e", "f"));
  const auto* smtp = Last<schema::ChangeSMTPServerRequest>(MessageType::CHANGESMTPSERVER).smtp_server();
  ASSERT_NE(smtp, nullptr);
  EXPECT_FALSE(Has(Raw(*smtp), 1));
  EXPECT_EQ(smtp->token(), 12u);
  EXPECT_EQ(smtp->number_4(), 587);
  // The six texts are gathered in argument order, so a swapped pair shows up as a single failed
  // comparison.
  const Strings texts{smtp->text_2()->str(), smtp->text_3()->str(), smtp->text_5()->str(),
                      smtp->text_6()->str(), smtp->text_7()->str(), smtp->text_8()->str()};
  EXPECT_EQ(texts, (Strings{"a", "b", "c", "d", "e", "f"}));
}

TEST_F(ChangeRequests, RecordingJobSourcesInListOrder) {
  // The second source is value-initialised, so all of its numbers are zero and its texts and lists
  // are empty.
  const std::vector<RecordingJobSourceSetting> sources{{1, 2, {"p"}, "a", "b", "c", {"q", "r"}}, {}};
  Sent(client_->ChangeRecordingJob(5, 6, "job", 3, 0, sources));
  const auto& job = Last<schema::ChangeRecordingJobRequest>(MessageType::CHANGERECORDINGJOB);
  EXPECT_EQ(job.recording_token(), 5u);
  EXPECT_EQ(job.token(), 6u);
  EXPECT_EQ(job.enabled(), 3);
  // Field 4 of the job table stays unwritten for these arguments.
  EXPECT_FALSE(Has(Raw(job), 4));
  ASSERT_NE(job.sources(), nullptr);
  ASSERT_EQ(job.sources()->size(), 2u);
  // Sources keep the order of the list they were given in.
  const auto* first = job.sources()->Get(0);
  EXPECT_EQ(first->number_0(), 1u);
  EXPECT_EQ(first->byte_1(), 2);
  EXPECT_EQ(Texts(first->texts_2()), Strings{"p"});
  EXPECT_EQ(first->text_5()->str(), "c");
  EXPECT_EQ(Texts(first->texts_6()), (Strings{"q", "r"}));
  // An empty source still carries its texts and lists, empty.
  const auto& empty = Raw(*job.sources()->Get(1));
  // In the empty source, fields 0 and 1 (scalars left at zero) are absent, while fields 2 to 6 are
  // present.
  for (int id = 0; id < 7; ++id) EXPECT_EQ(Has(empty, id), id >= 2) << id;
}

TEST_F(ChangeRequests, EventActionEntriesKeepTheirFieldIds) {
  // With every argument zero or empty, only fields 1 to 3 of the request are written; fields 0 and
  // 4 stay out.
  Sent(client_->ChangeEventAction(0, "", {}, {}, 0));
  const auto& bare = LastBody(MessageType::CHANGEEVENTACTION);
  for (int id = 0; id < 5; ++id) EXPECT_EQ(Has(bare, id), id >= 1 && id <= 3) << id;

  EventActionEntryA a;
  a.text = "input";  // kind 0, every list empty
  EventActionEntryA full;
  full.type = 4;
  full.list1 = {{10, "pairA"}};        // pairsA: field 2
  full.list2 = {{11, 12, "triple"}};   // triples: field 1
  full.list3 = {{"x", 13, "y"}};       // text-number-texts: field 4
  full.list6 = {{14, -15, "signed"}};  // signed triples: field 7
  EventActionEntryB b;
  b.type = 1;
  b.list1 = {20};            // valuesA: field 2
  b.list2 = {21, 22};        // valuesB: field 4
  b.list3 = {23};            // numbers: field 3
  b.list6 = {{24, "pair"}};  // pairs: field 7
  Sent(client_->ChangeEventAction(9, "action", {a, full}, {b}, 1));
  const auto& action = Last<schema::ChangeEventActionRequest>(MessageType::CHANGEEVENTACTION);
  EXPECT_EQ(action.token(), 9u);
  EXPECT_EQ(action.enabled(), 1);
  ASSERT_EQ(action.inputs()->size(), 2u);
  const auto& empty = Raw(*action.inputs()->Get(0));
  // Entry a has kind 0, so field 0 is left out, while its text and all six of its lists are
  // written even though the lists are empty.
  for (int id = 0; id < 8; ++id) EXPECT_EQ(Has(empty, id), id != 0) << id;
  EXPECT_EQ(action.inputs()->Get(0)->parameters()->str(), "input");

  const auto* input = action.inputs()->Get(1);
  EXPECT_EQ(input->type(), 4);
  ASSERT_EQ(input->list_1()->size(), 1u);
  // The triple was given as {11, 12, "triple"}, and its first two numbers come back in swapped
  // fields: 12 in number_0 and 11 in number_2.
  EXPECT_EQ(input->list_1()->Get(0)->number_0(), 12);
  EXPECT_EQ(input->list_1()->Get(0)->text_1()->str(), "triple");
  EXPECT_EQ(input->list_1()->Get(0)->number_2(), 11u);
  EXPECT_EQ(input->list_2()->Get(0)->token(), 10u);
  EXPECT_EQ(input->list_4()->Get(0)->number_1(), 13);
  EXPECT_EQ(input->list_7()->Get(0)->number_1(), -15);
  // The list that was not filled is still present, with size 0; it is read without a null check.
  EXPECT_EQ(input->list_5()->size(), 0u);

  ASSERT_EQ(action.outputs()->size(), 1u);
  const auto* output = action.outputs()->Get(0);
  EXPECT_EQ(Values(output->users()), Tokens{20});
  // The numbers list reads back as 32-bit values.
  EXPECT_EQ(Values(output->list_3()), std::vector<std::uint32_t>{23});
  EXPECT_EQ(Values(output->recording_tokens()), (Tokens{21, 22}));
  EXPECT_EQ(output->list_7()->Get(0)->text_1()->str(), "pair");
}

TEST_F(ChangeRequests, LayoutAndItsName) {
  Layout layout;
  layout.token = 8;
  layout.name = "wall";
  // resize adds one default window, and only its token is set below.
  layout.windows.resize(1);
  layout.windows[0].token = 30;
  Sent(client_->ChangeLayout(layout));
  const auto* sent = Last<schema::ChangeLayoutRequest>(MessageType::CHANGELAYOUT).layout();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->token(), 8u);
  EXPECT_EQ(sent->name()->str(), "wall");
  ASSERT_EQ(sent->views()->size(), 1u);
  // The window's token is stored as number_0 of the first view.
  EXPECT_EQ(sent->views()->Get(0)->number_0(), 30u);

  // Renaming to the empty string still writes a present, empty name.
  Sent(client_->ChangeLayoutName(8, ""));
  const auto& renamed = Last<schema::ChangeLayoutNameRequest>(MessageType::CHANGELAYOUTNAME);
  EXPECT_EQ(renamed.token(), 8u);
  ASSERT_NE(renamed.name(), nullptr);
  EXPECT_EQ(renamed.name()->str(), "");
}

}  // namespace
}  // namespace tavorin::client
