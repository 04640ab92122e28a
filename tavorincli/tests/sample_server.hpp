#pragma once
// The fake server's configuration that the command line's tests run against: the shared test
// certificate, the sample files and receivers, and three sample recordings (the listings of
// sample_texts.hpp).
#include "testing/fake_server.hpp"

namespace cli_test {

inline testing_support::FakeServerConfig SampleServerConfig() {
  testing_support::FakeServerConfig config;
  config.certFile = testing_support::SharedTestPki().certFile;
  config.keyFile = testing_support::SharedTestPki().keyFile;
  config.files = testing_support::SampleFiles();
  config.receivers = testing_support::SampleReceivers();
  config.recordings = testing_support::SampleRecordings(3);
  return config;
}

}  // namespace cli_test
