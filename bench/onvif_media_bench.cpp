// Reading a GetProfiles reply of 16 full profiles (every configuration kind) as the media client
// does it: pugixml's parse, then the response element and the profile values. The floor is
// pugixml's parse of the same bytes alone; the difference is the cost of the media values.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "onvif/operation_table.hpp"
#include "onvif/schema/media_values.hpp"
#include "testing/fake_camera.hpp"
#include "testing/onvif_media_replies.hpp"

namespace {

// glibc hands large blocks back to the system when they are freed, so a loop that allocates and
// frees one large document would measure page faults rather than parsing; both benchmarks keep their
// memory instead, so that they compare parsing alone.
const bool kKeepFreedMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

const std::string& Reply() {
  static const std::string reply = testing_support::FakeCamera::Envelope(testing_support::GetProfilesReply(16));
  return reply;
}

void SetBytes(benchmark::State& state) {
  state.counters["reply_bytes"] = static_cast<double>(Reply().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Reply().size()));
}

// The floor: pugixml's parse alone.
void BM_PugixmlParse(benchmark::State& state) {
  const std::string& reply = Reply();
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_buffer(reply.data(), reply.size());
    benchmark::DoNotOptimize(document.first_child().name());
  }
  SetBytes(state);
}
BENCHMARK(BM_PugixmlParse);

// pugixml's parse, then the profiles as HandleResponse reads them.
void BM_GetProfilesReply(benchmark::State& state) {
  const std::string& reply = Reply();
  std::size_t profiles = 0;
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_buffer(reply.data(), reply.size());
    const pugi::xml_node response = onvif::reply::SelectResponse(document, "GetProfilesResponse");
    const std::vector<onvif::Profile> values = onvif::reply::GetElements<onvif::Profile>(response, "Profiles");
    profiles = values.size();
    benchmark::DoNotOptimize(values.data());
  }
  if (profiles != 16) state.SkipWithError("the reply did not give 16 profiles");
  SetBytes(state);
}
BENCHMARK(BM_GetProfilesReply);

}  // namespace
