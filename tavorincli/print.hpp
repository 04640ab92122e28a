#pragma once
// The texts of the two listing commands.
#include <string>
#include <vector>

#include "client/model/elements.hpp"

namespace cli {

// One block per file, blocks separated by an empty line; no files give an empty text.
std::string FilesText(const std::vector<tavorin::client::File>& files);
// One block per recording with its tracks (file tokens joined to the files' paths) and its jobs (job
// sources joined to their receivers), blocks separated by an empty line.
std::string RecordingsText(const std::vector<tavorin::client::Recording>& recordings,
                           const std::vector<tavorin::client::File>& files,
                           const std::vector<tavorin::client::Receiver>& receivers);

}  // namespace cli
