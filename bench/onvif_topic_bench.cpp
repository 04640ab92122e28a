// Reading a topic set whose tns1:Device topic comes as two roots of many distinct topics each (the
// roots are merged before the values are read), against the floor of copying the same parsed tree
// into a fresh document, which the merge cannot beat since it builds such a copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "onvif/schema/event_values.hpp"

namespace {

// Two tns1:Device roots of `topics` empty topics each, all names distinct, and the digital input
// under the first.
std::string TopicSet(std::int64_t topics) {
  std::string xml =
      "<wstop:TopicSet><tns1:Device><Trigger><DigitalInput><tt:MessageDescription IsProperty=\"true\"/>"
      "</DigitalInput></Trigger>";
  for (int root = 0; root < 2; ++root) {
    if (root == 1) xml += "<tns1:Device>";
    for (std::int64_t i = 0; i < topics; ++i) xml += "<t" + std::to_string(root * topics + i) + "/>";
    xml += "</tns1:Device>";
  }
  return xml + "</wstop:TopicSet>";
}

void BM_TopicSetTwoRoots(benchmark::State& state) {
  const std::string xml = TopicSet(state.range(0));
  pugi::xml_document document;
  document.load_string(xml.c_str());
  for (auto _ : state) {
    onvif::TopicSetType topics(document.document_element());
    benchmark::DoNotOptimize(topics);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.counters["reply_bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_TopicSetTwoRoots)->Arg(20000)->Arg(49500)->Unit(benchmark::kMillisecond);

void BM_TopicSetCopyFloor(benchmark::State& state) {
  const std::string xml = TopicSet(state.range(0));
  pugi::xml_document document;
  document.load_string(xml.c_str());
  for (auto _ : state) {
    pugi::xml_document copy;
    copy.append_copy(document.document_element());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_TopicSetCopyFloor)->Arg(20000)->Arg(49500)->Unit(benchmark::kMillisecond);

}  // namespace
