// tavorinshell-host as a user runs it: its output and exit codes, output that cannot be written, a
// registry file that may not be written, and hosts that change one registry file at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "shellext/platform/com.hpp"
#include "shellext/platform/registry.hpp"
#include "shellext/tavorin_shell_extension.hpp"
#include "shellext/tests/file_contents.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/program_as_user.hpp"
#include "testing/program_run.hpp"
#include "testing/recording_file_samples.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramLimits;
using testing_support::ProgramRun;

struct HostRun {
  int exit_code;
  std::string out;
};

HostRun Host(const std::string& arguments) {
  const std::string command = std::string(TAVORIN_SHELL_HOST) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  HostRun run{-1, {}};
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(HostProgram, PrintsThePageAndRegistersAgainstARegistryFile) {
  testing_support::TempDir dir;
  const auto paths = testing_support::WriteSampleFiles(dir.Path());
  const std::string registry = dir.Path() + "/registry";

  HostRun run = Host("--registry " + registry + " --register");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "DllRegisterServer: 0x00000000\n");
  run = Host("--registry " + registry + " --unregister");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "DllUnregisterServer: 0x00000000\n");

  run = Host(paths[1] + " " + paths[2]);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "status: 2 Tavorin items\n"
            "encrypted.tvn\n"
            "  Encrypted file\n"
            "broken.tvn\n"
            "  Failed to open file error: 39\n");

  run = Host("--close-early " + paths[0]);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "status: " + paths[0] + "\n");

  run = Host(dir.Path() + "/notes.txt");
  EXPECT_EQ(run.exit_code, 4);
  EXPECT_EQ(run.out, "no page: DllGetClassObject 0x00000000, Initialize 0x80004005, AddPages 0x00000000\n");

  EXPECT_EQ(Host("").exit_code, 1);
  EXPECT_EQ(Host("--timeout 0 " + paths[0]).exit_code, 1);
  EXPECT_EQ(Host("--library " + dir.Path() + "/missing.so " + paths[0]).exit_code, 2);
}

// The host with `args`, its output going where `output` says; never longer than 30 s. `host` starts
// the host: the build's, or a copy run as another user.
ProgramRun RunHost(const std::vector<std::string>& args,
                   ProgramLimits::Output output = ProgramLimits::Output::kCollected,
                   const std::vector<std::string>& host = {TAVORIN_SHELL_HOST}) {
  std::vector<std::string> argv = host;
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramLimits limits;
  limits.limit = 30s;
  limits.output = output;
  return testing_support::RunProgram(argv, limits);
}

using shellext_test::Contents;
using shellext_test::Put;

unsigned Mode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The files in dir besides the registry and its lock: temporary files a save left behind.
std::vector<std::string> LeftOver(const std::string& dir) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("registry", 0) == 0 && name != "registry" && name != "registry.lock") left.push_back(name);
  }
  return left;
}

// A registry file's contents before and after registering (made by the host, from a fresh registry).
struct RegistryFiles {
  std::string unregistered;
  std::string registered;
};

RegistryFiles MakeRegistryFiles(const std::string& dir) {
  const std::string path = dir + "/made";
  RegistryFiles files;
  EXPECT_EQ(RunHost({"--registry", path, "--register"}).exitCode, 0);
  files.registered = Contents(path);
  EXPECT_EQ(RunHost({"--registry", path, "--unregister"}).exitCode, 0);
  files.unregistered = Contents(path);
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".lock");
  EXPECT_NE(files.registered, files.unregistered);
  return files;
}

// Standard output on a full disk or a pipe whose reader has gone: the page, the help text and the
// result of a registration are not lost silently, and a registration whose result is lost changes
// nothing.
TEST(HostProgram, OutputThatCannotBeWrittenEndsTheRunWithExitCode6AndChangesNothing) {
  testing_support::TempDir dir;
  const auto paths = testing_support::WriteSampleFiles(dir.Path());
  const RegistryFiles files = MakeRegistryFiles(dir.Path());
  const std::string registry = dir.Path() + "/registry";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string registry_before;  // empty: no registry file
  };
  const std::vector<Case> cases = {
      {"page", {paths[0], paths[1], paths[2]}, ""},
      {"no page", {dir.Path() + "/notes.txt"}, ""},
      {"help", {"--help"}, ""},
      {"register", {"--registry", registry, "--register"}, files.unregistered},
      {"unregister", {"--registry", registry, "--unregister"}, files.registered},
  };
  for (const auto output : {ProgramLimits::Output::kFullDisk, ProgramLimits::Output::kClosed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (output == ProgramLimits::Output::kFullDisk ? " on /dev/full" : " to a closed pipe"));
      if (!c.registry_before.empty()) Put(registry, c.registry_before);
      const ProgramRun run = RunHost(c.args, output);
      EXPECT_EQ(run.exitCode, 6);
      EXPECT_EQ(run.err, "tavorinshell-host: Failed to write the output\n");
      if (!c.registry_before.empty()) {
        EXPECT_EQ(Contents(registry), c.registry_before);
      }
    }
  }
}

// As a user who may not write the registry file: registering and unregistering are both denied, and the
// file keeps its contents and its mode; a file the user may write keeps its mode through a save.
TEST(HostProgram, RegistryFileThatMayNotBeWrittenIsLeftAsItIs) {
  using testing_support::ProgramAsUser;
  // Root may write any file: a test run by root runs the host as an unprivileged user, for whom file
  // modes count, from a copy of its own (the user may not reach the build tree).
  const bool as_root = ::geteuid() == 0;
  if (as_root && ::access(ProgramAsUser::kSetpriv, X_OK) != 0) {
    GTEST_SKIP() << "run as root without " << ProgramAsUser::kSetpriv << " to run the host as another user";
  }
  testing_support::TempDir copies;
  std::vector<std::string> host = {TAVORIN_SHELL_HOST};
  if (as_root) {
    const ProgramAsUser as_user(TAVORIN_SHELL_HOST, {TAVORIN_SHELL_LIBRARY}, copies.Path());
    ASSERT_EQ(as_user.Error(), "");
    host = as_user.Command();
  }
  testing_support::TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string registry = dir.Path() + "/registry";
  const std::vector<std::string> do_register = {"--registry", registry, "--register"};
  const std::vector<std::string> do_unregister = {"--registry", registry, "--unregister"};

  ProgramRun run = RunHost(do_register, ProgramLimits::Output::kCollected, host);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat made {};
  ASSERT_EQ(::stat(registry.c_str(), &made), 0);
  ASSERT_NE(made.st_uid, 0u) << "the host ran as root";
  const std::string registered = Contents(registry);
  ASSERT_EQ(::chmod(registry.c_str(), 0640), 0);
  run = RunHost(do_unregister, ProgramLimits::Output::kCollected, host);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Mode(registry), 0640u);
  const std::string unregistered = Contents(registry);
  EXPECT_NE(unregistered, registered);

  struct Case {
    std::vector<std::string> args;
    const std::string& before;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {do_unregister, registered, "DllUnregisterServer: 0x80070005\n", ""},
      {do_register, registered, "DllRegisterServer: 0x80070005\n", ""},
      {do_register, unregistered, "DllRegisterServer: 0x80070005\n", ""},
      // Nothing to remove, so nothing is refused; the file is still not replaced.
      {do_unregister, unregistered, "DllUnregisterServer: 0x00000000\n",
       "tavorinshell-host: cannot write the registry file " + registry + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " with " + (&c.before == &registered ? "registered" : "unregistered"));
    ASSERT_EQ(::chmod(registry.c_str(), 0644), 0);
    Put(registry, c.before);
    ASSERT_EQ(::chmod(registry.c_str(), 0444), 0);
    run = RunHost(c.args, ProgramLimits::Output::kCollected, host);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Contents(registry), c.before);
    EXPECT_EQ(Mode(registry), 0444u);
  }
  EXPECT_EQ(LeftOver(dir.Path()), std::vector<std::string>{});
}

// Three hosts register and unregister one registry file at once while this test adds keys of its own to
// it under the same lock, round after round: after every round the file loads, the extension is either
// wholly registered or not at all, and no added key is lost.
TEST(HostProgram, ConcurrentHostsNeitherCorruptTheRegistryNorLoseEachOthersKeys) {
  using namespace platform;
  testing_support::TempDir dir;
  const std::string registry = dir.Path() + "/registry";
  const std::string clsid = GuidToString(tavorinshell::CLSID_TavorinShellExtension);
  constexpr int kRounds = 10;
  const char* const operations[] = {"--register", "--unregister", "--register", "--unregister"};
  std::vector<std::string> added;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::future<ProgramRun>> hosts;
    for (int host = 0; host < 3; ++host) {
      const std::string operation = operations[(round + host) % 4];
      hosts.push_back(std::async(std::launch::async, [&registry, operation] {
        return RunHost({"--registry", registry, operation});
      }));
    }
    // Keys are added for as long as a host runs, so that additions fall between a host's load and save.
    const auto running = [&hosts] {
      for (auto& host : hosts) {
        if (host.wait_for(0s) != std::future_status::ready) return true;
      }
      return false;
    };
    do {
      registry::StoreLock lock(registry);
      ASSERT_TRUE(lock.Held());
      ASSERT_EQ(registry::Load(registry), registry::StoreResult::kDone);
      HKEY key = nullptr;
      added.push_back("TavorinTest\\key " + std::to_string(added.size()));
      ASSERT_EQ(
          RegCreateKeyExA(HKEY_CLASSES_ROOT, added.back().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
          ERROR_SUCCESS);
      RegCloseKey(key);
      ASSERT_EQ(registry::Save(registry), registry::StoreResult::kDone);
    } while (running());
    for (auto& host : hosts) {
      const ProgramRun run = host.get();
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
    }
    ASSERT_EQ(registry::Load(registry), registry::StoreResult::kDone);
    const bool registered = registry::ReadString(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, clsid).has_value();
    EXPECT_EQ(
        registry::ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel").has_value(),
        registered);
    EXPECT_EQ(registry::KeyExists(HKEY_CLASSES_ROOT, ".tvn\\shellex\\PropertySheetHandlers\\TavorinShellExtension"),
              registered);
    for (const std::string& key : added) EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  }
  EXPECT_EQ(LeftOver(dir.Path()), std::vector<std::string>{});
  registry::Reset();
}

}  // namespace
