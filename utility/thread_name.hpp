#pragma once
#include <string>

namespace utility {

// Names the calling thread for debuggers and crash reports. The kernel keeps at most 15 bytes, so the
// end of the name (which carries the worker number) is kept; the full name stays readable through
// GetThreadName.
void SetThreadName(std::string name);

// The full name last given to the calling thread with SetThreadName (empty when none).
std::string GetThreadName();

}  // namespace utility
