// The fake recording server as a program, for scripts/demo and manual runs on loopback:
//   fake_server DIR [RECORDINGS [FILES]]
// makes a test CA and server certificate in DIR (DIR/ca.pem is the file to trust), serves sample files
// (FILES of them when given: the samples repeated, each with a token and path of its own), receivers
// and RECORDINGS recordings (default 3) on a free 127.0.0.1 port, writes that port to DIR/port and to
// standard output, and runs until it receives SIGTERM or SIGINT.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "testing/fake_server.hpp"
#include "testing/stop_signals.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fake_server DIR [RECORDINGS]" << std::endl;
    return 1;
  }
  const std::string dir = argv[1];
  const std::size_t recordings = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 3;
  testing_support::TestPki pki;
  if (auto error = testing_support::GenerateTestPki(dir, pki); !error.empty()) {
    std::cerr << error << std::endl;
    return 1;
  }
  const sigset_t signals = testing_support::BlockStopSignals();

  testing_support::FakeServerConfig config;
  config.certFile = pki.certFile;
  config.keyFile = pki.keyFile;
  config.files = testing_support::SampleFiles();
  if (argc > 3) {
    const auto samples = config.files;
    config.files.resize(std::strtoul(argv[3], nullptr, 10));
    for (std::size_t i = 0; i < config.files.size(); ++i) {
      config.files[i] = samples[i % samples.size()];
      config.files[i].token = i + 1;
      // Appended piece by piece: GCC 12 misreports `"." + std::to_string(i)` (-Wrestrict) in optimised builds.
      config.files[i].path.append(".").append(std::to_string(i));
    }
  }
  config.receivers = testing_support::SampleReceivers();
  config.recordings = testing_support::SampleRecordings(recordings);
  testing_support::FakeServer server(config);
  if (auto error = server.Start(); !error.empty()) {
    std::cerr << error << std::endl;
    return 1;
  }
  std::ofstream(dir + "/port") << server.Port() << "\n";
  std::cout << server.Port() << std::endl;
  testing_support::WaitForStopSignal(signals);
  server.Stop();
  return 0;
}
