// What the library holds and does when memory is short, with a global operator new of its own
// (failing_new.cpp): one request in each call style with the Nth allocation on the delivering
// thread failing, for every N that the request makes, still ends exactly once; and a parsed element
// holds the namespace declarations it inherits once, not once per element; reading holds at most its
// budget when a reply passes it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <pugixml.hpp>

#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/operation_signal_impl.hpp"
#include "onvif/schema/date_time.hpp"
#include "onvif/schema/device_service_values.hpp"
#include "onvif/schema/event_values.hpp"
#include "onvif/schema/reply_decoding.hpp"
#include "onvif/schema/xml_element_value.hpp"
#include "onvif/tests/echo_client.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_thread_start.hpp"

namespace onvif_test {
namespace {

using testing_support::CameraReply;
using testing_support::FakeCamera;

std::shared_ptr<lockscope::Mutex> NewMutex() { return std::make_shared<lockscope::Mutex>("onvif_test::mutex_"); }

TEST(ElementMemoryTest, OutOfMemoryMessageIsMadeWithoutAllocating) {
  failing_new::ResetPeak();
  const std::size_t before = failing_new::LiveBytes();
  const std::string message(onvif::kOutOfMemoryMessage);
  EXPECT_EQ(failing_new::PeakBytes(), before);
  EXPECT_EQ(message, "Out of memory");
}

TEST(ElementMemoryTest, InheritedDeclarationIsHeldOnceForAllElements) {
  // 1,000 empty elements under one declaration of a 50,000-character namespace name.
  std::string text = "<r xmlns:p=\"urn:" + std::string(50000, 'n') + "\"><p:m>";
  for (int i = 0; i < 1000; ++i) text += "<p:a/>";
  text += "</p:m></r>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const pugi::xml_node message = document.document_element().first_child();

  const std::size_t before = failing_new::LiveBytes();
  failing_new::ResetPeak();
  {
    const onvif::XmlElementValue value(message);
    ASSERT_EQ(value.children.size(), 1000u);
    ASSERT_EQ(value.children[0].namespaces.size(), 1u);
    EXPECT_EQ(value.children[999].namespaces[0]->first, "xmlns:p");
    EXPECT_EQ(value.children[999].namespaces[0]->second.size(), 50004u);
    // Written on its own the element still declares its prefix, once.
    const std::string xml = value.ToXml();
    EXPECT_EQ(xml.find("xmlns:p="), 5u);
    EXPECT_EQ(xml.find("xmlns:p=", 6), std::string::npos);
  }
  // What parsing and writing held at most: within ten times the document's own size (a copy of the
  // declaration per element would be 50 MB).
  EXPECT_LT(failing_new::PeakBytes() - before, 10 * text.size());
}

// Backup files naming one MTOM part each get a copy of its bytes: 1,000 files naming one 200 KB
// part would hold 200 MB. The copies are charged to the decoding budget, so what the reply holds
// stays within ten times its size (its text, the parsed document, the transfer's buffers) plus the
// budget; files naming parts within the budget each still read their own part's bytes.
TEST(ReplyMemoryTest, BackupFilesNamingOnePartAreChargedForEachCopy) {
  const std::string part(200000, 'a');
  const auto reply = [&part](const std::vector<std::string>& hrefs) {
    std::string body = "<tds:GetSystemBackupResponse>";
    for (const std::string& href : hrefs) {
      body +=
          "<tds:BackupFiles><tt:Name>f</tt:Name><tt:Data><xop:Include "
          "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"" +
          href + "\"/></tt:Data></tds:BackupFiles>";
    }
    return FakeCamera::Mtom(FakeCamera::Envelope(body + "</tds:GetSystemBackupResponse>"),
                            {{"a@cam", part}, {"b@cam", "bee"}});
  };
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  onvif::ClientThread<onvif::device::DeviceClient> thread(NewMutex());
  ASSERT_EQ(thread.Init(std::nullopt, {}, camera.Url(), "", ""), 0);

  const std::vector<std::string> same_href(1000, "cid:a@cam");
  const CameraReply many = reply(same_href);
  const std::size_t reply_bytes = many.body.size();
  camera.QueueReply(many);
  const std::size_t before = failing_new::LiveBytes();
  failing_new::ResetPeak();
  {
    const auto refused = thread.client_->GetSystemBackupFuture().get();
    EXPECT_EQ(refused.message, "Reply decodes to more than 64 MiB");
    EXPECT_TRUE(refused.BackupFiles.empty());
  }
  EXPECT_LT(failing_new::PeakBytes() - before, 10 * reply_bytes + onvif::kMaxReplyDecodedBytes);

  camera.QueueReply(reply({"cid:a@cam", "cid:b@cam", "cid:a@cam"}));
  const auto admitted = thread.client_->GetSystemBackupFuture().get();
  ASSERT_EQ(admitted.message, "");
  ASSERT_EQ(admitted.BackupFiles.size(), 3u);
  const auto bytes = [&admitted](std::size_t i) {
    const std::vector<char>& content = admitted.BackupFiles[i].Data->Include->Content;
    return std::string(content.begin(), content.end());
  };
  EXPECT_EQ(bytes(0), std::string(200000, 'a'));
  EXPECT_EQ(bytes(1), "bee");
  EXPECT_EQ(bytes(2), std::string(200000, 'a'));
}

TEST(ElementMemoryTest, InheritedDeclarationIsWrittenOnceForAllElements) {
  // 10,000 empty elements that use a prefix declared, with a 50,000-character namespace name, above
  // the element written, which does not use it itself.
  const std::string name_space = "urn:" + std::string(50000, 'n');
  std::string text = "<r xmlns:p=\"" + name_space + "\"><m>";
  for (int i = 0; i < 10000; ++i) text += "<p:a/>";
  text += "</m></r>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const onvif::XmlElementValue message(document.document_element().first_child());

  std::string expected = "<m xmlns:p=\"" + name_space + "\">";
  for (int i = 0; i < 10000; ++i) expected += "<p:a></p:a>";
  expected += "</m>";
  const std::size_t before = failing_new::LiveBytes();
  failing_new::ResetPeak();
  EXPECT_TRUE(message.ToXml() == expected);  // not printed: a copy per element would be 500 MB
  EXPECT_LT(failing_new::PeakBytes() - before, 10 * text.size());
}

TEST(ElementMemoryTest, ElementItemHoldsItsChildrenWithoutSpareCapacity) {
  // Texts split by processing instructions are a child each: the list is made at its size once.
  constexpr std::size_t kChildren = 1025;
  std::string text = "<e>";
  for (std::size_t i = 0; i < kChildren; ++i) text += "x<?p?>";
  text += "</e>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const std::size_t before = failing_new::LiveBytes();
  failing_new::ResetPeak();
  const onvif::ElementItem item(document.document_element());
  ASSERT_EQ(item.Children.size(), kChildren);
  EXPECT_EQ(item.Children.capacity(), kChildren);
  EXPECT_LT(failing_new::PeakBytes() - before, kChildren * sizeof(onvif::XmlElementValue) + 1024);
}

// A reply whose part passes the decoding budget is refused before that part takes room: every list,
// text and table that a reader makes is charged before it is made. So at the refusal the reader holds
// at most about the budget, however large the part: each case would hold a few MB if it took room
// first and was charged after.
TEST(ReplyMemoryTest, ReadingPastTheBudgetHoldsAtMostTheBudget) {
  constexpr std::size_t kBudget = 64 * 1024;
  const auto repeat = [](std::string_view part, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += part;
    return text;
  };
  std::string attributes;
  std::string topics;
  for (int i = 0; i < 20000; ++i) {
    attributes += " a" + std::to_string(i) + "=\"v\"";
    topics += "<t" + std::to_string(i) + "/>";
  }
  struct Case {
    const char* name;
    std::string xml;  // the document element's first child is read
    void (*read)(const pugi::xml_node&);
  };
  const Case cases[] = {
      {"children of one element", "<r xmlns:p=\"urn:p\"><m>" + repeat("<p:a/>", 40000) + "</m></r>",
       [](const pugi::xml_node& node) { (void)onvif::XmlElementValue(node); }},
      {"element item children", "<r><m>" + repeat("x<?p?>", 40000) + "</m></r>",
       [](const pugi::xml_node& node) { (void)onvif::ElementItem(node); }},
      {"reference parameters",
       "<r xmlns:p=\"urn:p\"><e><Address>a</Address><ReferenceParameters>" + repeat("<p:r/>", 40000) +
           "</ReferenceParameters></e></r>",
       [](const pugi::xml_node& node) { (void)onvif::EndpointReferenceType(node); }},
      {"many attributes", "<r><m" + attributes + "/></r>",
       [](const pugi::xml_node& node) { (void)onvif::XmlElementValue(node); }},
      {"long element text", "<r><m>" + std::string(1 << 20, 'x') + "</m></r>",
       [](const pugi::xml_node& node) { (void)onvif::XmlElementValue(node); }},
      {"long value text", "<r><e><Address>" + std::string(1 << 20, 'x') + "</Address></e></r>",
       [](const pugi::xml_node& node) { (void)onvif::EndpointReferenceType(node); }},
      {"long word", "<r><m AuxiliaryCommands=\"" + std::string(1 << 20, 'x') + "\"/></r>",
       [](const pugi::xml_node& node) { (void)onvif::device::MiscCapabilities(node); }},
      {"many topics", "<r><m>" + topics + "</m></r>",
       [](const pugi::xml_node& node) { (void)onvif::TopicSetType(node); }},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.xml.c_str())) << c.name;
    const pugi::xml_node node = document.document_element().first_child();
    const std::size_t before = failing_new::LiveBytes();
    failing_new::ResetPeak();
    {
      const onvif::ReplyDecoding decoding(kBudget);
      EXPECT_THROW(c.read(node), onvif::ReplyTooLarge) << c.name;
    }
    EXPECT_LT(failing_new::PeakBytes() - before, 2 * kBudget) << c.name;
  }
}

// Counts what the core hands over, a response or an error, before the echo client signals it.
class CountingClient : public EchoClient {
 public:
  using EchoClient::EchoClient;
  void HandleResponse(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                      std::int64_t latency, const pugi::xml_document& document,
                      const onvif::AttachmentMap& attachments) override {
    ++handed;
    EchoClient::HandleResponse(operation, handle, local, latency, document, attachments);
  }
  void HandleError(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                   std::int64_t latency, const std::string& message) override {
    ++handed;
    EchoClient::HandleError(operation, handle, local, latency, message);
  }
  std::atomic<int> handed{0};
};

enum class Style { kFireAndForget, kCallback, kCallbackOnExecutor, kFuture };

struct Result {
  bool failed = false;  // the armed allocation failure happened
  bool sent = true;     // the camera received the request
  bool created = true;  // the call returned (only a future can fail to be made)
  int completions = 0;  // callbacks run, futures ready, or (fire and forget) hand-overs to the client
  std::string message;  // the outcome's error text
};

// One request in `style` whose Nth allocation on this thread fails, from the call that makes it to
// its delivery. The test's own code outside the library is not counted.
Result RequestWithFailure(FakeCamera& camera, Style style, std::size_t n) {
  boost::asio::io_context io;
  const auto client = style == Style::kCallbackOnExecutor
                          ? std::make_shared<CountingClient>(NewMutex(), io.get_executor())
                          : std::make_shared<CountingClient>(NewMutex());
  EXPECT_EQ(client->Init(std::nullopt, {}, camera.Url(), "", "", 0, false, false), 0);
  const std::atomic<int>& handed = client->handed;
  const std::size_t requests_before = camera.RequestCount();
  Result result;
  result.message.reserve(64);
  const auto record = [&result](const EchoResponse& response) {
    ++result.completions;
    result.message.assign(response.message);  // within the reserved room: nothing allocated
  };
  std::future<EchoResponse> future;
  bool& created = result.created;
  // The full forms: the short ones copy their arguments into these first.
  onvif::CommandParams command;
  command.url = client->address();
  command.body = "<s:Body/>";
  failing_new::FailNth(n);
  {
    const failing_new::Armed armed;
    switch (style) {
      case Style::kFireAndForget:
        client->signal().Create(std::move(command));
        break;
      case Style::kCallback:
      case Style::kCallbackOnExecutor:
        client->signal().CreateCallback(std::move(command), record);
        break;
      case Style::kFuture:
        try {
          future = client->signal().CreateFuture(std::move(command));
        } catch (const std::bad_alloc&) {
          created = false;  // no state for a future: nothing to return, nothing sent
        }
        break;
    }
  }
  const auto done = [&] {
    switch (style) {
      case Style::kFireAndForget:
        return handed > 0;
      case Style::kFuture:
        return !created || future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      default:
        return result.completions > 0;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    {
      const failing_new::Armed armed;
      client->Update();
    }
    io.poll();
    // A request that never reached the camera was refused at once; give it a moment to arrive.
    if (style == Style::kFireAndForget && camera.RequestCount() == requests_before &&
        std::chrono::steady_clock::now() > deadline - std::chrono::milliseconds(9500)) {
      break;
    }
    client->Wait(std::chrono::milliseconds(5));
  }
  result.failed = failing_new::Failed();
  failing_new::FailNth(0);
  result.sent = camera.RequestCount() > requests_before;
  if (style == Style::kFireAndForget) result.completions = handed;
  if (style == Style::kFuture && created && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    ++result.completions;
    result.message = future.get().message;  // a broken promise would throw here
  }
  // Nothing more arrives later, and nothing is left waiting.
  for (int i = 0; i < 5; ++i) {
    client->Update();
    io.poll();
  }
  if (style == Style::kCallback || style == Style::kCallbackOnExecutor) {
    EXPECT_EQ(client->signal().PendingCallbacks(), 0u);
  }
  EXPECT_EQ(client->signal().PendingFutures(), 0u);
  client->Destroy();
  io.poll();
  return result;
}

class AllocationFailureTest : public ::testing::TestWithParam<Style> {
 protected:
  void SetUp() override {
    ASSERT_EQ(camera_.Start(), "");
    camera_.SetHandler([](const auto&) { return Echo("one"); });
  }
  FakeCamera camera_;
};

TEST_P(AllocationFailureTest, EveryRequestEndsExactlyOnceWhicheverAllocationFails) {
  const Style style = GetParam();
  std::size_t n = 1;
  bool reason_given = false;  // a future whose request could not be made says why
  for (; n < 1000; ++n) {
    SCOPED_TRACE(n);
    const Result result = RequestWithFailure(camera_, style, n);
    if (style == Style::kFireAndForget) {
      // Nothing waits for the outcome; the reply reaches the client (an error after a response whose
      // handling failed) and nothing escapes Update.
      EXPECT_GE(result.completions, result.sent ? 1 : 0);
    } else if (result.created) {
      ASSERT_EQ(result.completions, 1);
    } else {
      EXPECT_FALSE(result.sent);
    }
    if (!result.failed) {
      // Past the request's last allocation: it succeeded.
      EXPECT_EQ(result.message, "");
      break;
    }
    if (style != Style::kFireAndForget && result.created) {
      EXPECT_NE(result.message, "") << "a failed allocation reported as success";
    }
    reason_given |= result.message == "Client::SendCommand() failed: std::bad_alloc";
  }
  EXPECT_GT(n, 5u);
  EXPECT_LT(n, 1000u);
  if (style == Style::kFuture) {
    EXPECT_TRUE(reason_given);
  }
}

// The first allocations of a client thread fail in turn, its name's among them: no exception leaves the
// thread (the process would end), and the thread still completes its requests.
TEST(ClientThreadMemoryTest, FailuresAsTheThreadStartsLeaveItRunning) {
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  camera.SetHandler([](const auto&) { return Echo("one"); });
  for (std::size_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    std::atomic<bool> failed{false};
    {
      onvif::ClientThread<EchoClient> thread(NewMutex());
      static thread_local std::optional<failing_new::Armed> armed;
      thread.SetThreadHooks(
          [n] {
            failing_new::FailNth(n);
            armed.emplace();
          },
          [&failed] {
            armed.reset();
            failed = failing_new::Failed();
            failing_new::FailNth(0);
          });
      ASSERT_EQ(thread.Init(std::nullopt, {}, camera.Url(), "", ""), 0);
      auto future = thread.client_->signal().CreateFuture(thread.client_->address(), "<s:Body/>");
      ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
      future.get();
    }
    EXPECT_TRUE(failed);
  }
}

// A client thread that cannot start (the system refuses it, and each allocation of Init fails in turn
// besides): Init fails with the error, nothing is left running, and a request made afterwards ends at
// once instead of waiting for a thread that never came. Once threads can be made again, Init starts one
// that serves requests.
TEST(ClientThreadStartTest, ThreadThatCannotStartFailsInitAndLeavesNothingWaiting) {
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  camera.SetHandler([](const auto&) { return FakeCamera::Fault12("no clock"); });
  onvif::ClientThread<onvif::device::DeviceClient> thread(NewMutex());
  std::size_t n = 1;
  for (; n < 5000; ++n) {
    SCOPED_TRACE(n);
    std::string raised;
    bool failed = false;
    {
      const failing_thread_start::Armed refused(1);
      failing_new::FailNth(n);
      {
        const failing_new::Armed armed;
        raised = failing_thread_start::WhatStartThrew([&] {
          EXPECT_NE(thread.Init(std::int64_t{0}, {}, camera.Url(), "", ""), 0) << "started without its thread";
        });
      }
      failed = failing_new::Failed();
      failing_new::FailNth(0);
    }
    auto future = thread.client_->GetSystemDateAndTimeFuture();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "a request waits: " << raised;
    EXPECT_EQ(future.get().message, onvif::kSendFailedMessage);
    if (!failed) {
      EXPECT_EQ(raised, "refused");
      break;
    }
    EXPECT_TRUE(raised == "refused" || raised == "std::bad_alloc") << raised;
  }
  EXPECT_GT(n, 5u);
  EXPECT_LT(n, 5000u);

  ASSERT_EQ(thread.Init(std::int64_t{0}, {}, camera.Url(), "", ""), 0);
  auto future = thread.client_->GetSystemDateAndTimeFuture();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(future.get().message.find("no clock"), std::string::npos);
}

// No allocation of this thread succeeds while one lives.
struct Starved {
  Starved() { failing_new::FailLargerThan(1); }
  ~Starved() { failing_new::FailLargerThan(0); }
  failing_new::Armed armed;
};

// Hands the core's outcomes to the signal while no allocation of this thread succeeds.
class StarvedClient : public EchoClient {
 public:
  using EchoClient::EchoClient;
  void HandleResponse(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                      std::int64_t latency, const pugi::xml_document& document,
                      const onvif::AttachmentMap& attachments) override {
    const Starved starved;
    EchoClient::HandleResponse(operation, handle, local, latency, document, attachments);
  }
  void HandleError(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                   std::int64_t latency, const std::string& message) override {
    const Starved starved;
    EchoClient::HandleError(operation, handle, local, latency, message);
  }
  // Tears down with no allocation succeeding.
  void DestroyStarved() {
    const Starved starved;
    Destroy();
  }
};

// Every way a pending future ends needs no memory: a request made with each of its allocations failing
// in turn, then ended by its reply or by the tear-down while no allocation succeeds at all. Its future
// is ready with an outcome, "Out of memory" where the outcome could not be made, and never with a
// broken promise, whose making needs memory (in a destructor: std::terminate).
TEST_F(AllocationFailureTest, PendingFutureEndsWithoutMemory) {
  for (const bool tear_down : {false, true}) {
    std::size_t n = 1;
    for (; n < 1000; ++n) {
      SCOPED_TRACE(std::string(tear_down ? "tear-down" : "reply") + ", allocation " + std::to_string(n));
      const auto client = std::make_shared<StarvedClient>(NewMutex());
      ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
      onvif::CommandParams command;
      command.url = client->address();
      command.body = "<s:Body/>";
      std::future<EchoResponse> future;
      failing_new::FailNth(n);
      {
        const failing_new::Armed armed;
        try {
          future = client->signal().CreateFuture(std::move(command));
        } catch (const std::bad_alloc&) {  // no state for a future: nothing sent
        }
      }
      const bool failed = failing_new::Failed();
      failing_new::FailNth(0);
      if (tear_down) {
        client->DestroyStarved();
      } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (future.valid() && future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
          client->Update();
          client->Wait(std::chrono::milliseconds(5));
        }
      }
      if (future.valid()) {
        ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        const std::string message = future.get().message;  // a broken promise would throw here
        // A reply that needed no memory to be handed over is the echo itself.
        EXPECT_TRUE(message == onvif::kOutOfMemoryMessage || message.starts_with(onvif::kSendFailedMessage) ||
                    message == "Cancelled" || (!tear_down && message.empty()))
            << message;
      }
      client->Destroy();
      if (!failed) break;
    }
    EXPECT_GT(n, 3u);
    EXPECT_LT(n, 1000u);
  }
}

// The tear-down of a client thread, with no allocation of the tearing thread succeeding, racing the
// replies that the client thread delivers while the caller holds their futures: every future is ready,
// once, with its echo or "Cancelled".
TEST_F(AllocationFailureTest, TearDownWithoutMemoryRacingRepliesEndsEveryFuture) {
  // Held by the handler: a connection thread of the camera may still be inside it after the last round, until
  // the fixture stops the camera.
  auto served = std::make_shared<std::atomic<int>>(0);
  camera_.SetHandler([served](const auto&) { return ++*served % 3 == 0 ? FakeCamera::Silence() : Echo("e"); });
  int answered = 0;
  int cancelled = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    auto holder = std::make_unique<onvif::ClientThread<EchoClient>>(NewMutex());
    ASSERT_EQ(holder->Init(std::nullopt, {}, camera_.Url(), "", "", 4, false, false), 0);
    std::vector<std::future<EchoResponse>> futures;
    for (int i = 0; i < 24; ++i) futures.push_back(holder->client_->signal().CreateFuture(camera_.Url(), "<s:Body/>"));
    // The tear-down comes at once in the first round, and in each later one as soon as that many futures
    // are ready, while the other replies are still on their way. Each of the four transfers is answered
    // until it meets a silent request: at least six futures of a round are answered before all four wait.
    const auto ready = [&futures] {
      return std::count_if(futures.begin(), futures.end(), [](const std::future<EchoResponse>& future) {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ready() < round && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GE(ready(), round) << "no reply came";
    {
      const Starved starved;
      holder.reset();
    }
    for (auto& future : futures) {
      ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
      const std::string message = future.get().message;  // a broken promise would throw here
      EXPECT_TRUE(message.empty() || message == "Cancelled") << message;
      ++(message.empty() ? answered : cancelled);
    }
  }
  // Both ends were met: replies delivered before the tear-down, and requests it cancelled.
  EXPECT_GT(answered, 0);
  EXPECT_GT(cancelled, 0);
}

// Memory that the XML parser cannot get is no fault of the reply: a valid reply is not called invalid.
TEST(ReplyMemoryTest, ParserWithoutMemoryReportsIt) {
  const std::string reply = FakeCamera::Envelope("<tds:GetScopesResponse/>");
  const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
  const pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
  pugi::set_memory_management_functions([](std::size_t) -> void* { return nullptr; }, deallocate);
  std::string refused;
  {
    pugi::xml_document document;
    refused = onvif::ParseReplyDocument(reply, document);
  }
  pugi::set_memory_management_functions(allocate, deallocate);
  EXPECT_EQ(refused, "Out of memory");
  pugi::xml_document document;
  EXPECT_EQ(onvif::ParseReplyDocument(reply, document), "");
}

// A date-time text that cannot be read for want of memory throws std::bad_alloc: it is not taken for
// a text that is no date-time.
TEST(DateTimeMemoryTest, EveryAllocationFailureThrowsInsteadOfRefusingTheText) {
  const boost::posix_time::ptime expected(boost::gregorian::date(2024, 2, 29),
                                          boost::posix_time::time_duration(11, 30, 45));
  for (const std::string text : {"2024-02-29T11:30:45Z", "2024-02-29T12:30:45+01:00"}) {
    std::size_t n = 1;
    for (; n < 1000; ++n) {
      SCOPED_TRACE(text + ", allocation " + std::to_string(n));
      std::optional<boost::posix_time::ptime> read;
      bool threw = false;
      failing_new::FailNth(n);
      {
        const failing_new::Armed armed;
        try {
          read = onvif::GetDateTime(text);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
      }
      const bool failed = failing_new::Failed();
      failing_new::FailNth(0);
      if (!threw) {
        EXPECT_EQ(read, expected);
      }
      if (!failed) break;
    }
    EXPECT_GT(n, 2u);
    EXPECT_LT(n, 1000u);
  }
}

// A reply reaches its caller by moves: taking it out of the future allocates nothing, so a large
// reply is never held twice on its way.
TEST_F(AllocationFailureTest, FutureHandsItsReplyOverWithoutCopying) {
  const std::string large(100000, 'e');
  camera_.SetHandler([&large](const auto&) { return Echo(large); });
  const auto client = std::make_shared<EchoClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
  auto future = client->signal().CreateFuture(client->address(), "<s:Body/>");
  for (int i = 0; i < 1000 && future.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i) {
    client->Update();
    client->Wait(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  std::optional<EchoResponse> response;
  failing_new::FailNth(1);
  {
    const failing_new::Armed armed;
    response.emplace(future.get());
  }
  EXPECT_FALSE(failing_new::Failed());
  failing_new::FailNth(0);
  EXPECT_EQ(response->Echo.value_or("").size(), large.size());
  client->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Styles, AllocationFailureTest,
                         ::testing::Values(Style::kFireAndForget, Style::kCallback, Style::kCallbackOnExecutor,
                                           Style::kFuture));

}  // namespace
}  // namespace onvif_test
