// The device reply parser over every row of the operation table: each operation's reply, written
// from sample values under the element names of its row, is read back into exactly those values.
#include <map>

#include <gtest/gtest.h>

#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/tests/device_samples.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using onvif::device::DeviceClient;
using testing_support::CameraRequest;
using testing_support::FakeCamera;

// Sample reply values: the schema-valid samples where the tests have them, default values else.
template <class T>
T ReplySample() {
  // The requires-expression holds only where a SampleOf specialization declares Make, because the
  // primary SampleOf is declared but never defined. Such types, including vectors and optionals,
  // get their schema-valid sample, and every other type falls back to a value-initialized T.
  if constexpr (requires { SampleOf<T>::Make(); }) {
    return Sample<T>();
  } else {
    return T{};
  }
}

// Writes one tds-prefixed element in the form the reply parser reads: text escaped, bool as true
// or false, schema enumerations by their text, and any other type through its own ToXml under the
// prefixed name.
template <class T>
std::string ReplyXml(const std::string& member, const T& value) {
  const std::string name = "tds:" + member;
  if constexpr (std::is_same_v<T, std::string>) {
    return "<" + name + ">" + ::XmlEscape(value) + "</" + name + ">";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "<" + name + ">" + (value ? "true" : "false") + "</" + name + ">";
  } else if constexpr (onvif::SchemaEnum<T>) {
    return "<" + name + ">" + onvif::ToString(value) + "</" + name + ">";
  } else {
    return value.ToXml(name);
  }
}

// Each table kind writes the reply part of one field. MANY writes a single element of the item
// type, so the list read back must hold exactly that one item.
#define ONVIF_TEST_REPLY_ONE(Type, Member) reply += ReplyXml(#Member, ReplySample<Type>());
#define ONVIF_TEST_REPLY_MANY(Type, Member) reply += ReplyXml(#Member, ReplySample<Type>());
#define ONVIF_TEST_REPLY_SELF_ENUM(Type, Member) reply += ReplyXml(#Member, ReplySample<Type>());
// Backup fields write nothing, so their check below expects an empty list.
#define ONVIF_TEST_REPLY_BACKUPS(Type, Member)
// Pastes the row's kind onto the macro name, so a field (ONE, std::string, X) expands through
// ONVIF_TEST_REPLY_ONE.
#define ONVIF_TEST_REPLY(Kind, Type, Member) ONVIF_TEST_REPLY_##Kind(Type, Member)

// The expected values mirror the writes above: ONE and SELF_ENUM read into an optional holding the
// sample, MANY into a one-item vector and BACKUPS into an empty vector.
#define ONVIF_TEST_EXPECT_ONE(Type) std::optional<Type>(ReplySample<Type>())
#define ONVIF_TEST_EXPECT_MANY(Type) \
  std::vector<Type> { ReplySample<Type>() }
#define ONVIF_TEST_EXPECT_SELF_ENUM(Type) std::optional<Type>(ReplySample<Type>())
#define ONVIF_TEST_EXPECT_BACKUPS(Type) std::vector<Type>()
// Compares with == inside EXPECT_TRUE and reports the operation and member names on failure.
#define ONVIF_TEST_CHECK(Kind, Type, Member) \
  EXPECT_TRUE(response.Member == ONVIF_TEST_EXPECT_##Kind(Type)) << name << "." #Member;

// A wrong element name or reader in a row shows here.
TEST(DeviceReplies, EveryReplyIsReadIntoTheValuesOfItsRow) {
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  onvif::ClientThread<DeviceClient> thread(NewMutex());
  ASSERT_EQ(thread.Init(std::nullopt, sock::ProxyParams(), camera.Url(), "", ""), 0);
  DeviceClient* client = thread.client_.get();
  // Filled by a first pass over the table, before the handler below captures it by reference, so
  // every operation's reply already exists when requests arrive.
  std::map<std::string, std::string> replies;
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  {                                                                                                \
    std::string reply;                                                                             \
    ONVIF_PP_APPLY(ONVIF_PP_FOR_EACH, ONVIF_TEST_REPLY, ONVIF_PP_UNPAREN Fields)                   \
    replies[#Name] = "<tds:" #Name "Response>" + reply + "</tds:" #Name "Response>";               \
  }
#include "onvif/device/operations.def"
  // Finds the operation by its opening or empty request element. The closing > in both patterns
  // keeps one operation's name from matching a longer name that starts with it.
  camera.SetHandler([&replies](const CameraRequest& request) {
    for (const auto& [name, reply] : replies) {
      if (request.body.find("<tds:" + name + ">") != std::string::npos ||
          request.body.find("<tds:" + name + "/>") != std::string::npos) {
        return FakeCamera::Soap(reply);
      }
    }
    // A request matching no row gets a body without the expected response element, so its
    // operation reports a not-found message and fails the empty-message check.
    return FakeCamera::Soap("<tds:Unknown/>");
  });
// A second pass calls every operation with sample arguments, waits at most 20 seconds, expects no
// error message, then checks each field. The response is marked maybe-unused because a row with no
// fields expands to no checks.
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  {                                                                                                \
    const std::string name = #Name;                                                                \
    auto future = CallWithSamples(&DeviceClient::Name##Future, client);                            \
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;       \
    [[maybe_unused]] const auto response = future.get();                                           \
    EXPECT_EQ(response.message, "") << name;                                                       \
    ONVIF_PP_APPLY(ONVIF_PP_FOR_EACH, ONVIF_TEST_CHECK, ONVIF_PP_UNPAREN Fields)                   \
  }
#include "onvif/device/operations.def"
}

}  // namespace
}  // namespace onvif_test
