// Reading a camera reply through every ONVIF operation's reader and camprobe's printing, for every
// shape of the growth test at its timed count and at four times it: linear reading takes about four
// times as long at 4x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "testing/onvif_reply_harness.hpp"
#include "testing/onvif_reply_shapes.hpp"

namespace {

// The growth test's timed count and four times it.
void BM_ReadReply(benchmark::State& state, const testing_support::ReplyShape* shape) {
  const auto reply = shape->make(shape->timed * static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(testing_support::ReadThroughEveryOperation(reply));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.Bytes()));
}

const bool kRegistered = [] {
  for (const auto& shape : testing_support::ReplyShapes()) {
    benchmark::RegisterBenchmark((std::string("BM_ReadReply/") + shape.name).c_str(), BM_ReadReply, &shape)
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
