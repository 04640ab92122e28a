// The fake camera as a program, for scripts/demo and manual runs on loopback:
//   fake_camera DIR
// answers like a small sample camera (testing/camera_script.hpp) on a free 127.0.0.1 port, writes that
// port to DIR/port and to standard output, and runs until it receives SIGTERM or SIGINT.
#include <fstream>
#include <iostream>

#include "testing/camera_script.hpp"
#include "testing/stop_signals.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fake_camera DIR" << std::endl;
    return 1;
  }
  const sigset_t signals = testing_support::BlockStopSignals();

  testing_support::FakeCamera camera;
  if (auto error = camera.Start(); !error.empty()) {
    std::cerr << error << std::endl;
    return 1;
  }
  testing_support::CameraScript script;
  testing_support::AnswerAsSampleCamera(script, camera.Url("/onvif/subscription?Idx=1"));
  script.Attach(camera);
  std::ofstream(std::string(argv[1]) + "/port") << camera.Port() << "\n";
  std::cout << camera.Port() << std::endl;
  testing_support::WaitForStopSignal(signals);
  camera.Stop();
  return 0;
}
