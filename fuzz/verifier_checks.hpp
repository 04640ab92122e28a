#pragma once
// Counts the FlatBuffers verifier's checks in the fuzz build (TAVORIN_FUZZ), where every unit is compiled
// with FLATBUFFERS_DEBUG_VERIFICATION_FAILURE and FLATBUFFERS_ASSERT naming CountFlatbuffersCheck: the
// verifier then passes each of its checks through here, and a fuzz target can bound the verifier's work
// by the bytes it verified (client_frames_fuzz.cpp). FlatBuffers' own assertions are counted too, and no
// longer abort. Any thread: the count is atomic.
#include <atomic>
#include <cstdint>

inline std::atomic<std::uint64_t> flatbuffers_checks{0};

inline void CountFlatbuffersCheck(bool) { flatbuffers_checks.fetch_add(1, std::memory_order_relaxed); }
