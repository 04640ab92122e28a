#pragma once
// The texts of the two listing commands, written to a stream as they are made: what a listing holds
// beyond the lists it prints is an index of the files and of the receivers, never its text. Each call
// stands alone; a stream must not be shared by two calls at once. Each stops at the first write that fails
// (the stream's failbit or badbit): the rest is not formatted, and the stream's state tells the failure.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "client/model/elements.hpp"

namespace cli {

// A recording's track names its storage files, and a job source its receiver, by token, and the listing
// repeats the path or the receiver's texts at every reference: tracks of many recordings commonly share
// the same files. What those repeated texts may add to one listing is bounded by the input they come
// from: `per_input_byte` times the bytes of the paths, media URIs and receiver parameters in the lists
// plus 8 for every file token and job source (a token's size in the reply), and `base`.
struct ReferenceLimit {
  std::size_t per_input_byte = 8;
  std::size_t base = std::size_t{64} * 1024 * 1024;
};

// One block per file, blocks separated by an empty line; no files give no text. No line end follows.
// Throws what writing to `out` throws.
void PrintFiles(std::ostream& out, const std::vector<tavorin::client::File>& files);

// One block per recording with its tracks (file tokens joined to the files' paths) and its jobs (job
// sources joined to their receivers), blocks separated by an empty line; no line end follows. Returns
// the failure text when the repeated texts reached `limit` (the listing then stops there), or an empty
// text: the whole listing was written, or a write failed. Throws what writing to `out`, or an
// allocation, throws.
std::string PrintRecordings(std::ostream& out, const std::vector<tavorin::client::Recording>& recordings,
                            const std::vector<tavorin::client::File>& files,
                            const std::vector<tavorin::client::Receiver>& receivers, const ReferenceLimit& limit = {});

}  // namespace cli
