// tavorinshell-host as a user runs it: its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "testing/capture_stdout.hpp"
#include "testing/recording_file_samples.hpp"

namespace {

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

}  // namespace
