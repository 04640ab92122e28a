/*
 * Supplies the pieces each row builder is made of. These are the argument list of every request
 * shape, the payload count of every payload shape, an adapter that polls a typed future through
 * PendingFuture, and TEST_OPERATION_CASE. The macro pastes the operation name onto MediaClient's
 * Body, Future and Callback members, the plain call, and the Response type, so every expansion
 * needs all of those names to exist. The same TEST_ARGS_ list feeds the body, the future and the
 * fire-and-forget call, so all three requests of a row are alike. The expected count is derived
 * from the reply children of media_reply_children.hpp.
 */
#pragma once
// What the units that build the table-driven test rows need (media_operation_cases_*.cpp): the
// arguments of each request shape, the payload counts, and TEST_OPERATION_CASE, which defines the
// builder of one row. Test thread only.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "onvif/media/media_client.hpp"
#include "onvif/media/tests/media_operation_cases.hpp"
#include "onvif/media/tests/media_reply_children.hpp"
#include "testing/onvif_media_replies.hpp"

namespace onvif::media {

// Defined in media_client_test.cpp.
StreamSetup RtspUnicast();

// The configurations of the sample profile, which carry every member their schema requires.
template <class T>
T FromProfile(const char* local) {
  // EXPECT rather than ASSERT, as gtest's ASSERT cannot be used in a function that returns a
  // value.
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(testing_support::MediaProfileXml(1).c_str()));
  // The first node whose name, prefix stripped, equals `local`; e.g.
  // "tt:VideoEncoderConfiguration" matches "VideoEncoderConfiguration".
  const pugi::xml_node node =
      document.find_node([local](const pugi::xml_node& n) { return StripNamespacePrefix(n.name()) == local; });
  EXPECT_TRUE(node) << local;
  // When nothing matched, T is built from an empty node after the recorded failure.
  return T(node);
}

template <class R>
class FuturePoll final : public PendingFuture {
 public:
  FuturePoll(std::future<R> future, int (*count)(const R&)) : future_(std::move(future)), count_(count) {}
  std::optional<std::pair<std::string, int>> Poll() override {
    // The zero wait keeps Poll from blocking, so the caller can pump the client between polls.
    if (future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    // get() leaves the future invalid, so Poll must not be called again once it has returned a
    // value.
    const R response = future_.get();
    return std::make_pair(response.message, count_(response));
  }

 private:
  std::future<R> future_;
  int (*count_)(const R&);
};

// The arguments of each Request shape for the table-driven tests.
#define TEST_ARGS_NOARGS()
// The same token for every token shape, whatever Name is. Its '&' must come out escaped for the
// body to be well-formed XML.
#define TEST_ARGS_TOKEN(Name) std::string("tok&1")
#define TEST_ARGS_OPTIONS() std::optional<std::string>("cfg"), std::optional<std::string>("prof")
#define TEST_ARGS_BINDING() std::string("prof"), std::string("cfg")
#define TEST_ARGS_CREATE() std::string("Front"), std::optional<std::string>("P9")
// #Type names both the element looked up in the sample profile and, via ::onvif::Type, the class
// built from it.
#define TEST_ARGS_SETTER(Type) FromProfile<::onvif::Type>(#Type)
#define TEST_ARGS_STREAM() RtspUnicast(), std::string("prof")
#define TEST_ARGS_C_NOARGS()
// The C_ forms end in a comma, so the callback lambda can follow as the last argument. C_NOARGS
// leaves nothing, so the lambda is then the only argument.
#define TEST_ARGS_C_TOKEN(Name) TEST_ARGS_TOKEN(Name),
#define TEST_ARGS_C_OPTIONS() TEST_ARGS_OPTIONS(),
#define TEST_ARGS_C_BINDING() TEST_ARGS_BINDING(),
#define TEST_ARGS_C_CREATE() TEST_ARGS_CREATE(),
#define TEST_ARGS_C_SETTER(Type) TEST_ARGS_SETTER(Type),
#define TEST_ARGS_C_STREAM() TEST_ARGS_STREAM(),

// How many payload values a response holds, by payload shape; -1 for none.
#define TEST_COUNT_NONE() -1
// These expand inside the row's lambdas, whose parameter is named `response`; Type and Child go
// unused. A present member counts 1, matching the expected 1 of a ONE row.
#define TEST_COUNT_ONE(Type, member, Child) (response.member ? 1 : 0)
// A LIST row expects 2, the two children that TEST_CHILDREN_LIST puts in the camera's reply.
#define TEST_COUNT_LIST(Type, member, Child) static_cast<int>(response.member.size())

// Defines `OperationCase Case##Operation()` for one row.
#define TEST_OPERATION_CASE(Operation, Request, Payload, ...)                                                          \
  OperationCase Case##Operation() {                                                                                    \
    return OperationCase{                                                                                              \
        #Operation,                                                                                                    \
        MediaClient::Operation##Body(TEST_ARGS_##Request),                                                             \
        TEST_CHILDREN_##Payload(__VA_ARGS__),                                                                          \
        std::string(TEST_CHILDREN_##Payload(__VA_ARGS__)).empty() ? -1 : (std::string(#Payload) == "ONE" ? 1 : 2),     \
        [](MediaClient& client) -> std::unique_ptr<PendingFuture> {                                                    \
          return std::make_unique<FuturePoll<Operation##Response>>(                                                    \
              client.Operation##Future(TEST_ARGS_##Request),                                                           \
              []([[maybe_unused]] const Operation##Response& response) { return TEST_COUNT_##Payload(__VA_ARGS__); }); \
        },                                                                                                             \
        [](MediaClient& client, std::function<void(const std::string&, int)> done) {                                   \
          client.Operation##Callback(                                                                                  \
              TEST_ARGS_C_##Request[done]([[maybe_unused]] const Operation##Response& response) {                      \
                done(response.message, TEST_COUNT_##Payload(__VA_ARGS__));                                             \
              });                                                                                                      \
        },                                                                                                             \
        [](MediaClient& client) { client.Operation(TEST_ARGS_##Request); }};                                           \
  }

}  // namespace onvif::media
