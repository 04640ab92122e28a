#pragma once
// The most camprobe prints of a camera reply, and sends to a subscription the reply created, per byte of
// the reply: the bound the README states, checked by the growth test on every reply shape and by
// camprobe's end-to-end test on its printed lines. Constants only.
#include <cstddef>

#include "onvif/client.hpp"

namespace testing_support {

// A printed notification writes its own markup again, each character escaped into at most 6 bytes
// ("&quot;"). Its line also declares each inherited namespace it uses, once per prefix: ` xmlns:p="…"`
// holds at most 10 + prefix + 6 x 256 bytes (the core refuses longer names), for a node of at least
// 5 + prefix reply bytes that uses the prefix (`<p:a/>`): the most per byte at a one-letter prefix. The
// default namespace's ` xmlns="…"` needs only `<a/>`, but a line declares it once, on a line whose own
// notification element takes some 50 bytes more. An echoed reference parameter gains its 30-byte
// ` a:IsReferenceParameter="true"` on a node of at least 4 bytes.
inline constexpr double kPrintedBytesPerNodeByte =
    6.0 + (10.0 + 1 + 6.0 * onvif::kMaxReplyNamespaceLength) / (5 + 1) + 30.0 / 4;
inline constexpr std::size_t kPrintedBytesPerReplyByte = 300;
static_assert(kPrintedBytesPerNodeByte <= kPrintedBytesPerReplyByte);

}  // namespace testing_support
