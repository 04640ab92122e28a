// One camprobe command as a user feels it, from process start to exit, against the fake camera on
// loopback; the floor is the curl program posting the same two envelopes (the start-up
// GetSystemDateAndTime and GetProfiles, as camprobe sent them) in one process, measured in the same
// run. The counter "ratio" is camprobe's time over curl's; "help_ms" is camprobe answering --help (no
// network at all), the part of its time that is process start and loading its libraries.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/camera_script.hpp"
#include "testing/program_run.hpp"

namespace {

using testing_support::CameraScript;
using testing_support::FakeCamera;

double Seconds(const std::vector<std::string>& argv, bool& ok) {
  const auto started = std::chrono::steady_clock::now();
  const auto run = testing_support::RunProgram(argv);
  ok = ok && run.exitCode == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_CamprobeGetProfilesVsCurl(benchmark::State& state) {
  CameraScript script;  // no WS-Security check, so curl's replayed envelopes are answered alike
  FakeCamera camera;
  if (!camera.Start().empty()) {
    state.SkipWithError("fake camera did not start");
    return;
  }
  testing_support::AnswerAsSampleCamera(script, camera.Url("/onvif/Subscription?Idx=1"));
  script.Attach(camera);
  const std::vector<std::string> camprobe = {
      CAMPROBE_PATH, "--address",    "127.0.0.1:" + std::to_string(camera.Port()), "--username", "admin", "--password",
      "secret",      "--GetProfiles"};
  bool ok = true;
  Seconds(camprobe, ok);
  const auto requests = camera.Requests();
  if (!ok || requests.size() != 2) {
    state.SkipWithError("camprobe did not run its command");
    return;
  }
  // The curl command: the same two envelopes to the same addresses with the same content type.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "camprobe_bench";
  std::filesystem::create_directories(dir);
  std::vector<std::string> curl = {"/usr/bin/curl"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::string file = (dir / ("envelope" + std::to_string(i) + ".xml")).string();
    std::ofstream(file, std::ios::binary) << requests[i].body;
    if (i > 0) curl.push_back("--next");
    for (const std::string& arg :
         {std::string("-sf"), std::string("-o"), std::string("/dev/null"), std::string("-H"),
          "Content-Type: " + requests[i].Header("Content-Type"), std::string("--data-binary"), "@" + file,
          "http://127.0.0.1:" + std::to_string(camera.Port()) + requests[i].target}) {
      curl.push_back(arg);
    }
  }
  const std::vector<std::string> help = {CAMPROBE_PATH, "--help"};
  double camprobe_total = 0;
  double curl_total = 0;
  double help_total = 0;
  for (auto _ : state) {
    const double camprobe_seconds = Seconds(camprobe, ok);
    curl_total += Seconds(curl, ok);
    help_total += Seconds(help, ok);
    camprobe_total += camprobe_seconds;
    state.SetIterationTime(camprobe_seconds);
  }
  if (!ok) state.SkipWithError("a run failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["camprobe_ms"] = camprobe_total / n * 1000;
  state.counters["curl_ms"] = curl_total / n * 1000;
  state.counters["help_ms"] = help_total / n * 1000;
  state.counters["ratio"] = camprobe_total / curl_total;
  std::filesystem::remove_all(dir);
  camera.Stop();
}
BENCHMARK(BM_CamprobeGetProfilesVsCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
