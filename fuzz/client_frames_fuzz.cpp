// Fuzz target: the server client's frame stream once the connection carries frames, through the real
// receive path (the read loop, frame cutting, inflation, verification, conversion, reply delivery and
// pushed messages) with one request of every kind waiting for its reply.
//
// Input: the bytes the server sends. Each run connects the client over plain TCP to a loopback peer in
// this process (a plain connection carries frames at once, the same receive loop as after the TLS
// upgrade), issues the requests, lets the peer send the input and close, waits for the client to notice,
// and tears the connection down, which completes what is still pending. The input numbers the requests
// 1 to 6 in the order of requests.def; as one client serves every run (building a client is costly),
// its sequence numbers have moved on by six per run, and the frames' numbers 1 to 6 are shifted to match.
//
// What one input makes the client hold is counted (a replaced operator new, failing_new.cpp): a run
// whose peak passes ten times the bytes the client receives and a constant aborts, as a reply that
// decodes to far more than its size would, or a compressed body whose inflated bytes and decoded values
// together pass its frame's budget. In the fuzz build the FlatBuffers verifier's checks are counted too
// (verifier_checks.hpp): a run whose verification passes a fixed multiple of the bodies that may be
// verified aborts, as a body whose shared tables or lists are verified once per name would. A reply that
// no request awaits may not be verified at all, so an input of such replies alone allows no check.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "client/connection/client.hpp"
#include "client/model/decode_budget.hpp"
#include "client/requests/operations.hpp"
#include "fuzz/loopback_client.hpp"
#include "testing/failing_new.hpp"

namespace {

using tavorin::client::MessageType;

// What a run may hold beyond ten times its input: a compressed frame's budget base (its inflated body and
// decoded values), the decoding budget's base, and room for the run's own requests and connection.
constexpr std::size_t kRunBytes =
    tavorin::client::kCompressedFrameBase + tavorin::client::kDecodedBytesBase + 1024 * 1024;

// The requests of a run, in the order they are sent (sequence numbers base + 1 to base + 6).
constexpr MessageType kRequestTypes[] = {
    MessageType::ADDFILE,  MessageType::AUTHENTICATE, MessageType::GETAUTHENTICATIONNONCE,
    MessageType::GETFILES, MessageType::GETRECEIVERS, MessageType::GETRECORDINGS};
constexpr std::uint16_t kRequests = std::size(kRequestTypes);

bool IsReplyType(std::uint16_t type) {
  for (const auto& operation : tavorin::client::kOperations) {
    if (static_cast<std::uint16_t>(operation.type) == type) return true;
  }
  return false;
}

// How many verifier checks the frames of `bytes` may cost: for each frame that may be verified (a pushed
// message, or a reply to one of the run's requests), a fixed multiple of a walk over its body (inflated)
// of one visit per 4 bytes and 131072 more: at most 200 checks per visit (a table with every field
// present), and up to three verifications of one body (a reply read as an error body after its own
// table failed). A reply that no request awaits may cost nothing.
std::uint64_t VerifierChecksAllowed(const std::vector<std::uint8_t>& bytes, std::uint16_t base) {
  std::uint64_t allowed = 0;
  fuzz_support::ForEachFrame(bytes, [&](const tavorin::client::MessageHeader& header, std::uint64_t body_bytes) {
    bool awaited = !IsReplyType(header.Type());
    for (std::size_t i = 0; i < std::size(kRequestTypes); ++i) {
      awaited = awaited || (header.Type() == static_cast<std::uint16_t>(kRequestTypes[i]) &&
                            header.sequence == static_cast<std::uint16_t>(base + 1 + i));
    }
    if (awaited) allowed += 3 * 200 * (body_bytes / 4 + 131072);
  });
  return allowed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* loopback = new fuzz_support::Loopback(kRequests);  // lives until the process ends
  const auto input = loopback->Next(data, size);
  [[maybe_unused]] const std::uint64_t checks_allowed = VerifierChecksAllowed(input.frames, input.base);
  const std::size_t allowed = 10 * size + kRunBytes;
  failing_new::ResetPeak();
  const std::size_t before = failing_new::LiveBytes();

  // One request of every kind, waiting for its reply; each completes exactly once, by a reply, a time-out
  // or the tear-down.
  auto completed = std::make_shared<std::atomic<int>>(0);
  const auto count = [completed]<MessageType T>() {
    return tavorin::client::ResponseCallback<tavorin::client::OperationResponse<T>>(
        [completed](std::chrono::nanoseconds, const auto& response) {
          if (std::getenv("TAVORIN_FUZZ_VERBOSE"))
            std::printf("reply %d: %s\n", static_cast<int>(T), response.error.text.c_str());
          ++*completed;
        });
  };
  [[maybe_unused]] std::uint64_t checks_before = 0;
  loopback->Run(
      input.frames,
      [&](fuzz_support::LoopbackClient& c) {
        c.AddFile("/mnt/disk", "/mnt/disk/file", true, 4, 1024, false, count.operator()<MessageType::ADDFILE>());
        c.Authenticate("user", "client nonce", "key", "password", 7, count.operator()<MessageType::AUTHENTICATE>());
        c.GetAuthenticationNonce(count.operator()<MessageType::GETAUTHENTICATIONNONCE>());
        c.GetFiles(count.operator()<MessageType::GETFILES>());
        c.GetReceivers(count.operator()<MessageType::GETRECEIVERS>());
        c.GetRecordings(count.operator()<MessageType::GETRECORDINGS>());
#ifdef FLATBUFFERS_ASSERT_INCLUDE
        checks_before = flatbuffers_checks.load();  // what the requests cost is no verification
#endif
      },
      *completed);
#ifdef FLATBUFFERS_ASSERT_INCLUDE
  if (const std::uint64_t checks = flatbuffers_checks.load() - checks_before; checks > checks_allowed) {
    std::fprintf(stderr, "client_frames: %llu verifier checks for %zu bytes of input (at most %llu)\n",
                 static_cast<unsigned long long>(checks), size, static_cast<unsigned long long>(checks_allowed));
    std::abort();
  }
#endif
  if (const std::size_t peak = failing_new::PeakBytes() - before; peak > allowed) {
    std::fprintf(stderr, "client_frames: %zu bytes held for %zu bytes of input (at most %zu)\n", peak, size, allowed);
    std::abort();
  }
  return 0;
}
