// recording-file-samples DIR: writes the sample recording files into DIR and prints their paths.
#include <exception>
#include <iostream>

#include "testing/recording_file_samples.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: recording-file-samples DIR\n";
    return 1;
  }
  try {
    for (const auto& path : testing_support::WriteSampleFiles(argv[1])) std::cout << path << "\n";
  } catch (const std::exception& e) {
    std::cerr << "recording-file-samples: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
