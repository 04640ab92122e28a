#pragma once
// Camera replies run through everything the ONVIF library and camprobe make of them: the client
// core's steps (MTOM split, status, parse, one decoding budget per reading), the reply reader of every
// operation of the device, media and event clients, and what camprobe prints of the operations it
// runs, with the PullMessages and Renew requests it would send to a subscription. Shared by the amplification
// test, the reply fuzz target and the decoding benchmark. Single-threaded; no network.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// One reply as the client core receives it: the HTTP status, the header lines as libcurl delivers
// them (each ending in CRLF) and the body.
struct CameraReply {
  long status = 200;
  std::vector<std::string> headers;
  std::string body;

  std::size_t Bytes() const;
};

// The fuzz corpora's form of a reply: header lines up to the first empty line ("\n\n"), then the body.
// A first line of three digits is the status (200 when there is none).
CameraReply ReadCameraReply(std::string_view input);
std::string WriteCameraReply(const CameraReply& reply);

// What the core and camprobe made of one reply; the texts are only counted, not kept.
struct ReplyReading {
  int responses = 0;        // operations that found their element (and read it, or refused it)
  std::size_t printed = 0;  // bytes of what camprobe would print and of the PullMessages request it would send
  std::string refusal;      // the core's error text when it refused the reply (then nothing was read)
  int over_budget = 0;      // readings that the decoding budget stopped
};

// Reads `reply` as the answer to every operation of the three services, one after the other, each in a
// decoding of its own with the client core's budget (or `budget_bytes`); a reply the core refuses reads
// nothing. A subscription is followed as camprobe follows one: several pulls and renewals, each echoing
// its reference parameters. Throws nothing.
ReplyReading ReadThroughEveryOperation(const CameraReply& reply);
ReplyReading ReadThroughEveryOperation(const CameraReply& reply, std::size_t budget_bytes);

}  // namespace testing_support
