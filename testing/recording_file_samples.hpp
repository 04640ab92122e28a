#pragma once
// Sample recording files for the shell extension's tests and the demo: a realistic file of two cameras,
// the same content with an encrypted index, and a file whose index points outside its frame data.
#include <string>
#include <vector>

#include "testing/recording_file_writer.hpp"

namespace testing_support {

// Two devices (listed out of token order), three recordings, video tracks with two codecs, audio and
// metadata tracks, and an object-detector track that the page does not show.
FileSpec SampleCamerasFile();
// SampleCamerasFile with its index encrypted under the pass phrase "sample".
FileSpec SampleEncryptedFile();
// A video track whose second H.264 frame entry lies beyond the frame data region (reader code 39).
FileSpec SampleBrokenFile();

// Writes cameras.tvn, encrypted.tvn and broken.tvn into dir; returns their paths in that order.
std::vector<std::string> WriteSampleFiles(const std::string& dir);

}  // namespace testing_support
