// file::FileRead::Open when its thread cannot start, alone and with each allocation of the Open failing in
// turn as well. Open must throw what it documents, leave nothing running and no future waiting on a
// promise that goes away: a promise dropped unsatisfied while its future waits stores a broken_promise,
// which allocates inside a destructor, and when that allocation fails the process ends. The reader must
// read the file afterwards as if nothing had happened.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "shellext/file/file_read.hpp"
#include "shellext/file/tests/reader_test_support.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_thread_start.hpp"
#include "testing/recording_file_writer.hpp"

namespace file {

struct FileReadTestAccess {
  static bool Running(const FileRead& reader) { return reader.running_.load(); }
};

namespace {

enum class Ending { kNoThread, kNoMemory, kOther };

struct Opened {
  Ending ending = Ending::kOther;
  bool thread_refused = false;
  bool allocation_failed = false;
};

// Runs one Open whose thread start is refused, with the nth allocation on this thread failing as well
// (0: none).
Opened OpenWithoutThread(FileRead& reader, const std::string& path, std::size_t nth) {
  const failing_thread_start::Armed no_thread(1, true);
  const failing_new::Armed counting;
  failing_new::FailNth(nth);
  Opened opened;
  Ending& ending = opened.ending;
  try {
    Progress progress = std::make_shared<std::atomic<float>>(0.5f);
    std::future<int> result = reader.Open("", path, false, progress);
    ADD_FAILURE() << "Open returned although its thread could not start (valid future: " << result.valid() << ")";
  } catch (const std::system_error&) {
    ending = Ending::kNoThread;
  } catch (const std::bad_alloc&) {
    ending = Ending::kNoMemory;
  }
  opened.thread_refused = failing_thread_start::Failed();
  opened.allocation_failed = failing_new::Failed();
  failing_new::FailNth(0);
  return opened;
}

// The reader reads the file as usual.
void ExpectReadsAfterwards(FileRead& reader, const std::string& path) {
  const auto outcome = file_test::OpenAndWait(reader, path);
  EXPECT_EQ(outcome.code, kReadOk);
  EXPECT_EQ(outcome.progress, 1.0f);
  EXPECT_EQ(reader.devices_.size(), 1u);
}

class FileReadThreadStart : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Path() + "/one.tvn";
    testing_support::WriteRecordingFile(path_, file_test::OneFrame(FrameList::h264_frames));
  }
  testing_support::TempDir dir_;
  std::string path_;
};

TEST_F(FileReadThreadStart, RefusedThreadEndsOpenWithItsDocumentedErrorAndTheReaderStaysUsable) {
  FileRead reader;
  const Opened opened = OpenWithoutThread(reader, path_, 0);
  EXPECT_EQ(opened.ending, Ending::kNoThread);
  EXPECT_TRUE(opened.thread_refused);
  EXPECT_FALSE(FileReadTestAccess::Running(reader));
  ExpectReadsAfterwards(reader, path_);
  // Once more on a reader that has read a file: Open closes it first, then its new thread is refused.
  EXPECT_EQ(OpenWithoutThread(reader, path_, 0).ending, Ending::kNoThread);
  EXPECT_TRUE(reader.devices_.empty());
  ExpectReadsAfterwards(reader, path_);
}

// Every allocation of an Open whose thread is refused fails in turn: the ones before the start (Open ends
// with std::bad_alloc), the thread's own state, and the ones after it (the error's text). None may end
// the process.
TEST_F(FileReadThreadStart, EachAllocationAroundARefusedThreadFailsInTurn) {
  FileRead reader;
  int no_thread = 0;
  int no_memory = 0;
  std::size_t nth = 1;
  for (; nth < 1000 && !HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    const Opened opened = OpenWithoutThread(reader, path_, nth);
    const Ending ending = opened.ending;
    EXPECT_NE(ending, Ending::kOther);
    // An Open that got as far as the thread's start leaves no read running. (One that failed before it
    // leaves the reader as it was.)
    if (opened.thread_refused) {
      EXPECT_FALSE(FileReadTestAccess::Running(reader));
    }
    ExpectReadsAfterwards(reader, path_);
    if (!opened.allocation_failed) {
      EXPECT_TRUE(opened.thread_refused);
      EXPECT_EQ(ending, Ending::kNoThread);
      break;
    }
    ++(ending == Ending::kNoThread ? no_thread : no_memory);
  }
  std::printf("allocations of an Open without thread: %zu; endings: no thread %d, no memory %d\n", nth - 1, no_thread,
              no_memory);
  EXPECT_GT(no_memory, 0);
}

}  // namespace
}  // namespace file
