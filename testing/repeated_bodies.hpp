#pragma once
// Server reply bodies and records that name one table, list or text many times, whose cost to verify,
// decode or print grows faster than their bytes if nothing bounds it: shared by the client's size tests
// and the fuzz seed maker. Stateless; callable from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/records.hpp"

namespace testing_support {

// The bytes of the buffer `b` finished.
std::string Finished(const flatbuffers::FlatBufferBuilder& b);

// A GetReceiversResponse listing one receiver k times, whose parameter list names one text k times: k x k
// texts to verify from 8k bytes.
std::string SharedReceiver(std::size_t k);
// A GetReceiversResponse of k receivers (k tables) that share one parameter list of k entries: no table
// is named twice, yet k x k texts to verify.
std::string SharedParameterList(std::size_t k);
// A GetRecordingsResponse of one recording whose job's one source lists one source track k times, the
// track naming one text k times: the repetition sits three tables deep.
std::string SharedSourceTrack(std::size_t k);

// A receiver whose 64 parameters name one text of `text_bytes`: a body of a little more than the text
// that decodes to 64 copies of it (and compresses to about a thousandth of it), as a GetReceiversResponse
// or as the body of the pushed RECEIVERADDED.
std::string LongTextReceivers(std::size_t text_bytes);
std::string LongTextReceiverAdded(std::size_t text_bytes);

// One recording whose only track names the files `tokens`, and whose only job has a source for each of
// `receivers`.
tavorin::client::Recording RecordingNaming(std::vector<std::uint64_t> tokens,
                                           const std::vector<std::uint64_t>& receivers);

}  // namespace testing_support
