// Inflating compressed server message bodies with utility::Decompress, the way the server client does it:
// one initialised z_stream and one output vector, reused for every frame. The bodies are FlatBuffers
// buffers shaped like a file-listing reply (a vector of tables with 64-bit tokens, mount points, paths,
// chunk counts and flags), deflated once with zlib's default level. Throughput is counted in inflated bytes.
#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffer_builder.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "utility/compression.hpp"

namespace {

// A FlatBuffers buffer of about `target` bytes: a root table whose field 0 is a vector of file tables.
std::vector<std::uint8_t> FileListingBody(std::size_t target) {
  flatbuffers::FlatBufferBuilder builder(1024);
  std::vector<flatbuffers::Offset<flatbuffers::Table>> files;
  std::uint64_t token = 0x5a17000000001000ull;
  char path[96];
  for (std::uint32_t i = 0; builder.GetSize() + 16 < target; ++i) {
    std::snprintf(path, sizeof(path), "/srv/tavorin/storage%u/chunks/%08u.tvn", i % 4, i * 37 + 1000);
    const auto mount = builder.CreateString("/srv/tavorin/storage" + std::to_string(i % 4));
    const auto file_path = builder.CreateString(path);
    const auto start = builder.StartTable();
    builder.AddElement<std::uint64_t>(4, token + i, 0);
    builder.AddOffset(6, mount);
    builder.AddOffset(8, file_path);
    builder.AddElement<std::uint64_t>(10, 256 + (i % 7) * 64, 0);
    builder.AddElement<std::uint64_t>(12, 64ull * 1024 * 1024, 0);
    builder.AddElement<std::uint8_t>(14, i % 3 == 0, 0);
    builder.AddElement<std::uint8_t>(16, static_cast<std::uint8_t>(i % 5), 0);
    builder.AddElement<std::uint64_t>(18, 1700000000000ull + i * 60000ull, 0);
    files.push_back(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
  }
  const auto vector = builder.CreateVector(files);
  const auto root = builder.StartTable();
  builder.AddOffset(4, vector);
  builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(root)));
  return std::vector<std::uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& body) {
  uLongf length = compressBound(static_cast<uLong>(body.size()));
  std::vector<std::uint8_t> packed(length);
  if (compress2(packed.data(), &length, body.data(), static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(length);
  return packed;
}

void BM_Decompress(benchmark::State& state) {
  const auto body = FileListingBody(static_cast<std::size_t>(state.range(0)));
  const auto packed = Deflate(body);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    state.SkipWithError("inflateInit failed");
    return;
  }
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    const int result = utility::Decompress(stream, packed.data(), static_cast<int>(packed.size()), out);
    if (result != 0 || out.size() != body.size()) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  inflateEnd(&stream);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["ratio"] = static_cast<double>(body.size()) / static_cast<double>(packed.size());
}
BENCHMARK(BM_Decompress)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace
