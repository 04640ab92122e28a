#pragma once
// Whether OpenSSL's one-time set-up went through, for the programs to check before their first use of
// OpenSSL, so that a failed set-up ends the step that needs it instead of crashing later. Thread-safe.

namespace utility {

// Sets OpenSSL's library up (with its configuration file) unless that was done already, and tells
// whether its set-up succeeded. OpenSSL runs each part of it once and keeps the outcome, so a set-up
// that failed before (even inside another library, which may have ignored the failure) is seen here.
bool OpenSslSetUp() noexcept;

}  // namespace utility
