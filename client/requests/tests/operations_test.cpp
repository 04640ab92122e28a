/*
 * Checks the operation table (kOperations, kCancelOrder, FindOperation) and the response structs
 * against fixed facts: row count and dense indices, unique types and names, how many rows share a
 * response or send no body, the range of request type numbers, reply timeouts, alphabetical row
 * order with two moved rows, the cancellation order and the verification-failure texts. The tests
 * only read constant tables and share no state, so they run in any order.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "client/model/responses.hpp"
#include "client/requests/operations.hpp"

namespace tavorin::client {
namespace {

TEST(OperationTable, RowsAreDenseAndMessageTypesUnique) {
  ASSERT_EQ(kOperationCount, 135u);
  std::set<std::uint16_t> types;
  std::set<std::string_view> responses;
  std::set<std::string_view> operations;
  int bodyless = 0;
  for (std::size_t i = 0; i < kOperationCount; ++i) {
    const auto& op = kOperations[i];
    // Indices are 1-based: row i of the array holds index i + 1.
    EXPECT_EQ(op.index, static_cast<int>(i + 1));
    EXPECT_TRUE(types.insert(static_cast<std::uint16_t>(op.type)).second) << op.request;
    EXPECT_TRUE(operations.insert(op.operation).second) << op.operation;
    // Responses may repeat, so they are only collected: 135 rows give 132 names, and the four
    // control-stream rows of the next test sharing one response account for the whole gap of
    // three.
    responses.insert(op.response);
    if (!op.hasBody) ++bodyless;
    const auto type = static_cast<std::uint16_t>(op.type);
    // Requests use 0 to 139, except GETCHILDFOLDERS; 117 and 118 are pushed messages.
    EXPECT_TRUE((type <= 139 && type != 117 && type != 118) || op.request == "GETCHILDFOLDERS") << op.request;
  }
  EXPECT_EQ(responses.size(), 132u);
  EXPECT_EQ(bodyless, 17);
  // GETCHILDFOLDERS is the one request type outside 0 to 139, which is why the range check above
  // names it.
  EXPECT_EQ(static_cast<std::uint16_t>(MessageType::GETCHILDFOLDERS), 8053);
  EXPECT_EQ(static_cast<std::uint16_t>(MessageType::GETFILES), 23);
  EXPECT_EQ(static_cast<std::uint16_t>(MessageType::ADDFILE), 0);
}

TEST(OperationTable, ControlStreamRowsShareOneResponse) {
  // Rows 41 to 44 sit at array positions 40 to 43 and carry consecutive types 16 to 19.
  for (int i = 41; i <= 44; ++i) {
    const auto& op = kOperations[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(op.response, "CONTROLSTREAMRESPONSE");
    EXPECT_EQ(static_cast<int>(op.type), 16 + (i - 41));
  }
  // FindOperation looks a row up by its type number: 17 is row 42, ControlStream2, while 117 (a
  // pushed message) and 8002 give nullptr.
  ASSERT_NE(FindOperation(17), nullptr);
  EXPECT_EQ(FindOperation(17)->operation, "ControlStream2");
  EXPECT_EQ(FindOperation(8053)->operation, "GetChildFolders");
  EXPECT_EQ(FindOperation(117), nullptr);
  EXPECT_EQ(FindOperation(8002), nullptr);
}

TEST(OperationTable, ReplyTimeouts) {
  // Sixteen requests wait longer than the default of 10 seconds; every other row must hold exactly
  // 10.
  const std::map<std::string_view, int> longer = {
      {"ADDFILE", 300},     {"MOUNTFILE", 300},      {"REMOVEFILE", 300},      {"UNMOUNTFILE", 300},
      {"GETBACKUP", 120},   {"GETSNAPSHOT", 120},    {"REMOVERECORDING", 120}, {"REMOVETRACK", 60},
      {"REMOVETRACKS", 60}, {"SETMEDIAPROFILE", 60}, {"ADDMEDIAPROFILE", 50},  {"ADDNODE", 50},
      {"ADDTRACK", 50},     {"ADDTRACK2", 50},       {"CHANGETRACK", 50},      {"CHANGETRACK2", 50}};
  int ten_seconds = 0;
  for (const auto& op : kOperations) {
    auto it = longer.find(op.request);
    const int expected = it == longer.end() ? 10 : it->second;
    EXPECT_EQ(op.timeoutSeconds, expected) << op.request;
    if (op.timeoutSeconds == 10) ++ten_seconds;
  }
  // 135 rows minus the 16 longer ones leaves 119 at ten seconds, so no row may use any other
  // value.
  EXPECT_EQ(ten_seconds, 119);
}

TEST(OperationTable, RowsAreAlphabeticalExceptTheTwoNamedMoves) {
  std::vector<std::string_view> names;
  names.reserve(kOperations.size());
  for (const auto& op : kOperations) names.push_back(op.operation);
  // Authenticate after AuthenticateDisplay/AuthenticateNode, RemoveRecording after its job rows.
  auto position = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_EQ(position("Authenticate"), position("AuthenticateNode") + 1);
  EXPECT_EQ(position("RemoveRecording"), position("RemoveRecordingJobSource") + 1);
  // `position` searches `names` again, so the second erase finds RemoveRecording in the list
  // already shortened by one.
  names.erase(names.begin() + position("Authenticate"));
  names.erase(names.begin() + position("RemoveRecording"));
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // The comparison is strict and case-insensitive, so two names differing only in case would also
  // fail.
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(lower(names[i - 1]), lower(names[i])) << names[i];
}

TEST(OperationTable, CancellationOrder) {
  std::vector<int> order(kCancelOrder.begin(), kCancelOrder.end());
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, the order must read 1 to 135 exactly once each, so no row is skipped or cancelled
  // twice.
  for (int i = 0; i < 135; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);  // a permutation
  auto run = [&](int from, std::size_t length) {
    auto it = std::find(order.begin(), order.end(), from);
    return std::vector<int>(it, it + static_cast<long>(length));
  };
  // Row 48 is cancelled after 49 to 51, and row 85 ahead of 83 and 84; these are the only two
  // moves.
  EXPECT_EQ(run(47, 6), (std::vector<int>{47, 49, 50, 51, 48, 52}));
  EXPECT_EQ(run(82, 5), (std::vector<int>{82, 85, 83, 84, 86}));
  EXPECT_EQ(order.front(), 1);
  EXPECT_EQ(order.back(), 135);
  // Every other registry keeps its table position.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int index = order[i];
    // The rows displaced by the two moves are skipped; all others stand at their own table
    // position.
    if ((index >= 48 && index <= 51) || (index >= 83 && index <= 85)) continue;
    EXPECT_EQ(index, static_cast<int>(i + 1));
  }
}

TEST(OperationTable, FailureTextsNameTheWholeStruct) {
  EXPECT_EQ(VerificationFailureText<ADDBOOKMARKRESPONSE>(),
            "struct tavorin::client::ADDBOOKMARKRESPONSE Verification failed");
  // The text is the prefix "struct tavorin::client::" (24 characters), the struct name and "
  // Verification failed" (20): 24 + 13 + 20 = 57 for SETIORESPONSE, 24 + 45 + 20 = 89 for the
  // longer name.
  EXPECT_EQ(VerificationFailureText<SETIORESPONSE>().size(), 57u);
  EXPECT_EQ(VerificationFailureText<UNSUBSCRIBERECORDINGJOBSOURCETRACKLOGRESPONSE>().size(), 89u);
  // The doubled S belongs to the struct's name and appears in the text as spelled; below,
  // operations.def expands once per row into one check of the struct's kName against the row's
  // response.
  EXPECT_EQ(VerificationFailureText<GETOBJECTTRACKSTATISTICSSRESPONSE>(),
            "struct tavorin::client::GETOBJECTTRACKSTATISTICSSRESPONSE Verification failed");
  // Every response named by the table has a struct of that name.
#define TAVORIN_OPERATION(Operation, Response, ...) EXPECT_EQ(Response::kName, Row(OperationRow::Operation).response);
#include "client/requests/operations.def"
}

}  // namespace
}  // namespace tavorin::client
