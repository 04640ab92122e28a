// Appending outgoing frames to a write buffer: ElasticVector<char>::Insert against std::vector<char>::insert.
// One round appends a few frames of a 12-byte header plus a body, the way the server client fills its write
// buffer, then clears the buffer as a completed write does. Every `burst_every` rounds one frame carries a
// 1 MiB body. The capacity counter shows the memory each buffer keeps afterwards.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "utility/elastic_vector.hpp"

namespace {

constexpr std::size_t kHeader = 12;
constexpr std::size_t kBurst = 1 << 20;

const std::vector<char>& Source() {
  static const std::vector<char> source(kHeader + kBurst, 'f');
  return source;
}

// Body sizes of ordinary requests: small control messages and a few larger ones.
constexpr std::array<std::size_t, 16> kBodies = {24, 40, 0, 96, 16, 320, 48, 1400, 32, 64, 8, 200, 56, 700, 24, 128};

void Append(std::vector<char>& buffer, const char* first, const char* last) {
  buffer.insert(buffer.end(), first, last);
}

void Append(utility::ElasticVector<char>& buffer, const char* first, const char* last) {
  buffer.Insert(buffer.cend(), first, last);
}

template <typename Buffer>
void RunRounds(benchmark::State& state, Buffer& buffer) {
  const std::int64_t burst_every = state.range(0);
  const char* source = Source().data();
  std::int64_t round = 0;
  std::size_t body = 0;
  std::int64_t bytes = 0;
  double capacity_sum = 0;
  for (auto _ : state) {
    const std::size_t frames = 1 + static_cast<std::size_t>(round % 4);
    for (std::size_t f = 0; f < frames; ++f) {
      const std::size_t n = kBodies[body++ % kBodies.size()];
      Append(buffer, source, source + kHeader + n);
      bytes += static_cast<std::int64_t>(kHeader + n);
    }
    if (burst_every > 0 && round % burst_every == 0) {
      Append(buffer, source, source + kHeader + kBurst);
      bytes += static_cast<std::int64_t>(kHeader + kBurst);
    }
    benchmark::DoNotOptimize(buffer.data());
    buffer.clear();
    capacity_sum += static_cast<double>(buffer.capacity());
    ++round;
  }
  state.SetBytesProcessed(bytes);
  state.counters["avg_capacity_KiB"] = capacity_sum / static_cast<double>(round) / 1024.0;
}

void BM_ElasticVectorInsert(benchmark::State& state) {
  utility::ElasticVector<char> buffer(0.999);
  RunRounds(state, buffer);
}

void BM_StdVectorInsert(benchmark::State& state) {
  std::vector<char> buffer;
  RunRounds(state, buffer);
}

// Argument: a 1 MiB burst every N rounds (0: never).
BENCHMARK(BM_ElasticVectorInsert)->Arg(0)->Arg(1000)->Arg(10000);
BENCHMARK(BM_StdVectorInsert)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace
