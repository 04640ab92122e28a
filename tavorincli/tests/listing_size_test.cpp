// What tavorincli's recordings listing makes of the replies the client decodes, in bytes held (counted
// by the replaced operator new of the client's size tests) and bytes printed: a path or a receiver that
// many references repeat, and many tokens that name no file. The fake server sends the lists, the
// client fetches them as the command does, and the listing goes to an output that keeps nothing. Each
// shape at two sizes, the larger four times the smaller: both stay within their bounds in the bytes
// received, and the larger takes about four times as long to print, not sixteen.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/model/decode_budget.hpp"
#include "tavorincli/print.hpp"
#include "tavorincli/tests/counting_output.hpp"
#include "testing/connected_client.hpp"
#include "testing/failing_new.hpp"
#include "testing/fake_server.hpp"
#include "testing/fake_server_bodies.hpp"
#include "testing/growth_check.hpp"
#include "testing/repeated_bodies.hpp"

namespace {

using tavorin::client::File;
using tavorin::client::Receiver;
using tavorin::client::Recording;

struct Lists {
  std::vector<File> files;
  std::vector<Receiver> receivers;
  std::vector<Recording> recordings;
};

struct Shape {
  const char* name;
  std::size_t small;  // the size of the smaller lists; the larger are four times as large
  bool large_refused;
  std::function<Lists(std::size_t)> make;
};

std::vector<Shape> Shapes() {
  // The repeated texts keep one length at both sizes, so that both sizes read them from the same level
  // of the memory caches: the larger names them four times as often.
  constexpr std::size_t kLongText = 1024 * 1024;
  return {
      {"a path of 1 MiB named by n track file tokens", 50, true,
       [](std::size_t n) {
         return Lists{{File{7, "/m", std::string(kLongText, 'p'), 0, 0, false, 0, 0}},
                      {},
                      {testing_support::RecordingNaming(std::vector<std::uint64_t>(n, 7), {})}};
       }},
      {"a media URI of 1 MiB named by n job sources", 50, true,
       [](std::size_t n) {
         Receiver receiver;
         receiver.token = 9;
         receiver.mediauri = std::string(kLongText, 'u');
         return Lists{{}, {receiver}, {testing_support::RecordingNaming({}, std::vector<std::uint64_t>(n, 9))}};
       }},
      {"n files and n track file tokens that name none of them", 10000, false,
       [](std::size_t n) {
         Lists lists;
         std::vector<std::uint64_t> tokens;
         for (std::uint64_t i = 0; i < n; ++i) {
           lists.files.push_back(File{i, "/m", "/m/f", 0, 0, false, 0, 0});
           tokens.push_back(n + i);
         }
         lists.recordings = {testing_support::RecordingNaming(std::move(tokens), {})};
         return lists;
       }},
  };
}

struct Fetched {
  tavorin::client::GETFILESRESPONSE files;
  tavorin::client::GETRECEIVERSRESPONSE receivers;
  tavorin::client::GETRECORDINGSRESPONSE recordings;
};

struct Printed {
  std::size_t bytes = 0;
  std::string failure;
};

Printed Print(const Fetched& fetched) {
  cli_test::CountingOutput output;
  std::ostream out(&output);
  std::string failure =
      cli::PrintRecordings(out, fetched.recordings.recordings, fetched.files.files, fetched.receivers.receivers);
  return {output.Bytes(), std::move(failure)};
}

class ListingSize : public testing_support::ConnectedClientTest<> {
 protected:
  ListingSize() : ConnectedClientTest("ListingSize") {}

  // Serves `lists` and fetches them as the recordings command does, then prints the listing: what the
  // two together hold stays within ten times the bytes received and the decoding budget's base, and
  // what is printed within ten times those bytes and the listing's base for repeated texts.
  std::optional<Fetched> FetchAndPrint(const Lists& lists, bool refused) {
    const std::size_t received = testing_support::FilesReplyBody(lists.files).size() +
                                 testing_support::ReceiversReplyBody(lists.receivers).size() +
                                 testing_support::RecordingsReplyBody(lists.recordings).size();
    testing_support::FakeServerConfig config;
    config.files = lists.files;
    config.receivers = lists.receivers;
    config.recordings = lists.recordings;
    Start(config);
    if (HasFatalFailure()) return std::nullopt;

    std::optional<Fetched> fetched;
    Printed printed;
    failing_new::ResetPeak();
    const std::size_t before = failing_new::LiveBytes();
    fetched.emplace(Fetched{testing_support::Get(client().GetFiles()), testing_support::Get(client().GetReceivers()),
                            testing_support::Get(client().GetRecordings())});
    printed = Print(*fetched);
    const std::size_t peak = failing_new::PeakBytes() - before;

    EXPECT_EQ(fetched->recordings.error, tavorin::client::Error());
    EXPECT_EQ(fetched->files.files, lists.files);
    EXPECT_LE(peak, 10 * received + tavorin::client::kDecodedBytesBase) << received << " bytes received";
    EXPECT_LE(printed.bytes, 10 * received + cli::ReferenceLimit{}.base) << received << " bytes received";
    if (refused) {
      EXPECT_EQ(printed.failure.rfind("Failed to get recordings: the file paths and receivers that the recordings name "
                                      "would print more than ",
                                      0),
                0u)
          << printed.failure;
    } else {
      EXPECT_EQ(printed.failure, "");
    }
    return fetched;
  }
};

TEST_F(ListingSize, RepeatedReferencesAndUnmatchedTokensStayLinear) {
  for (const auto& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    const auto small = FetchAndPrint(shape.make(shape.small), false);
    const auto large = FetchAndPrint(shape.make(4 * shape.small), shape.large_refused);
    ASSERT_TRUE(small && large);
    const auto growth = testing_support::MeasureGrowth([&] { Print(*small); }, [&] { Print(*large); }, 9);
    EXPECT_LE(growth.Ratio(), testing_support::kMaxGrowthFor4x)
        << growth.small_seconds << " s for n = " << shape.small << ", " << growth.large_seconds << " s for 4 n";
  }
}

}  // namespace
