// Fuzz target: tavorincli's listings of what the server client decodes. The input is the bytes the
// server sends, answering three requests numbered 1 to 3 in the order the recordings command makes them:
// the files (GetFiles), the receivers (GetReceivers) and the recordings (GetRecordings). Each run
// connects the client over plain TCP to a loopback peer in this process, issues the three requests, lets
// the peer send the input and close, and waits for every request to complete (by its reply, or by the
// tear-down). The lists that arrive are printed as tavorincli prints them, the files listing and the
// recordings listing joined to the files and receivers, into an output that only counts bytes.
//
// A run aborts when a request completes twice or never; when what it holds at its peak (counted by a
// replaced operator new, failing_new.cpp) passes twenty times the bytes received (the input, and what
// its compressed bodies inflate to) and a constant: the three lists as decoded, each within its body's
// decoding budget, and a copy of one being made; or when what it prints passes sixteen times the bytes
// the decoded lists hold and 2 MiB (so, through the first bound, a fixed multiple of the input). The listing's limit on
// repeated paths and receivers keeps its per-byte factor but takes a base of 1 MiB here instead of 64 MiB, so that an
// input of a few KB that repeats a text beyond it is caught.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/model/decode_budget.hpp"
#include "fuzz/loopback_client.hpp"
#include "tavorincli/print.hpp"
#include "tavorincli/tests/counting_output.hpp"
#include "testing/failing_new.hpp"

namespace {

using namespace tavorin::client;

// What a list holds once decoded: each element's record, and the characters of its texts and the
// elements of its lists; everything the listing prints comes from these.
std::size_t Held(const std::string& text) { return sizeof(text) + text.size(); }
std::size_t Held(std::uint64_t) { return sizeof(std::uint64_t); }
std::size_t Held(const File& f);
std::size_t Held(const Receiver& r);
std::size_t Held(const Recording& r);
std::size_t Held(const CodecIndex& c);
std::size_t Held(const RecordingTrack& t);
std::size_t Held(const RecordingJobSourceTrack& t);
std::size_t Held(const RecordingJobSource& s);
std::size_t Held(const RecordingJob& j);
template <class List>
std::size_t HeldList(const List& list) {
  std::size_t bytes = 0;
  for (const auto& element : list) bytes += Held(element);
  return bytes;
}
std::size_t Held(const File& f) { return sizeof(f) + f.mountpoint.size() + f.path.size(); }
std::size_t Held(const Receiver& r) {
  return sizeof(r) + r.mediauri.size() + r.text2.size() + r.text3.size() + HeldList(r.parameters);
}
std::size_t Held(const CodecIndex& c) { return sizeof(c) + c.parameters.size(); }
std::size_t Held(const RecordingTrack& t) {
  return sizeof(t) + t.token.size() + t.description.size() + HeldList(t.files) + HeldList(t.codecindices);
}
std::size_t Held(const RecordingJobSourceTrack& t) {
  return sizeof(t) + t.error.size() + HeldList(t.parameters) + HeldList(t.activeparameters);
}
std::size_t Held(const RecordingJobSource& s) { return sizeof(s) + HeldList(s.tracks); }
std::size_t Held(const RecordingJob& j) { return sizeof(j) + j.name.size() + HeldList(j.sources); }
std::size_t Held(const Recording& r) {
  return sizeof(r) + r.name.size() + r.location.size() + r.description.size() + HeldList(r.tracks) + HeldList(r.jobs);
}

// What a run may hold: the decoded lists and one copy being made, each within its budget (eight times its
// body and the budget's base), and room for the run's own requests and connection.
constexpr std::size_t kHeldPerByte = 2 * kDecodedBytesPerBodyByte + 4;
constexpr std::size_t kRunBytes = 4 * kDecodedBytesBase + 1024 * 1024;
constexpr std::size_t kPrintedPerHeldByte = 16;
constexpr std::size_t kPrintedBase = 2 * 1024 * 1024;
constexpr cli::ReferenceLimit kLimit{cli::ReferenceLimit{}.per_input_byte, 1024 * 1024};
constexpr std::uint16_t kRequests = 3;

// The three replies, written by the completions on the io thread before they count themselves.
struct Replies {
  std::optional<GETFILESRESPONSE> files;
  std::optional<GETRECEIVERSRESPONSE> receivers;
  std::optional<GETRECORDINGSRESPONSE> recordings;
  std::atomic<int> completed{0};
};

template <class X>
ResponseCallback<X> Keep(const std::shared_ptr<Replies>& replies, std::optional<X> Replies::*slot) {
  return [replies, slot](std::chrono::nanoseconds, const X& response) {
    ((*replies).*slot).emplace(response);
    ++replies->completed;
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* loopback = new fuzz_support::Loopback(kRequests);  // lives until the process ends
  const auto input = loopback->Next(data, size);
  const std::size_t received = size + fuzz_support::InflatedBytes(input.frames);
  failing_new::ResetPeak();
  const std::size_t before = failing_new::LiveBytes();

  auto replies = std::make_shared<Replies>();
  loopback->Run(
      input.frames,
      [&replies](fuzz_support::LoopbackClient& c) {
        c.GetFiles(Keep(replies, &Replies::files));
        c.GetReceivers(Keep(replies, &Replies::receivers));
        c.GetRecordings(Keep(replies, &Replies::recordings));
      },
      replies->completed);

  std::size_t printed = 0;
  std::size_t held = 0;
  const auto& files = replies->files->files;
  const auto& receivers = replies->receivers->receivers;
  if (replies->files->error.code == 0 && replies->receivers->error.code == 0) {
    held = HeldList(files) + HeldList(receivers);
    cli_test::CountingOutput output;
    std::ostream out(&output);
    cli::PrintFiles(out, files);
    if (replies->recordings->error.code == 0) {
      held += HeldList(replies->recordings->recordings);
      cli::PrintRecordings(out, replies->recordings->recordings, files, receivers, kLimit);
    }
    printed = output.Bytes();
  }
  if (const std::size_t allowed = kPrintedPerHeldByte * held + kPrintedBase; printed > allowed) {
    std::fprintf(stderr, "cli_print: %zu bytes printed from lists holding %zu bytes (at most %zu)\n", printed, held,
                 allowed);
    std::abort();
  }
  if (const std::size_t peak = failing_new::PeakBytes() - before, allowed = kHeldPerByte * received + kRunBytes;
      peak > allowed) {
    std::fprintf(stderr, "cli_print: %zu bytes held for %zu bytes of input (at most %zu)\n", peak, size, allowed);
    std::abort();
  }
  return 0;
}
