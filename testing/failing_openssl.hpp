#pragma once
// OpenSSL's own allocations (through CRYPTO_malloc, not operator new) made to fail, for the tests of
// what their callers do then. A constructor of this file routes them here before anything of OpenSSL's
// allocates (OpenSSL refuses the change after its first allocation), so a test program holds this file
// at most once. Every function may be called from any thread.
#include <cstddef>

namespace failing_openssl {

// Whether OpenSSL's allocations go through this file.
bool Routed();

// While on, every allocation of OpenSSL's in the process fails.
void FailEverywhere(bool on);

// From now on this thread's allocations of OpenSSL's count for FailFrom.
void CountThisThread();
// Restarts the count; from now on every counted allocation from the `nth` on fails. 0 stops both the
// failing and the count.
void FailFrom(std::size_t nth);
// The allocations counted since the last FailFrom that started a count.
std::size_t Counted();

}  // namespace failing_openssl
