#include "onvif/schema/reply_decoding.hpp"

#include <absl/strings/str_cat.h>

namespace onvif {

namespace {

thread_local ReplyDecoding* current = nullptr;

}  // namespace

ReplyDecoding::ReplyDecoding(std::size_t budgetBytes) : budget_(budgetBytes), outer_(current) { current = this; }

ReplyDecoding::~ReplyDecoding() { current = outer_; }

ReplyDecoding* ReplyDecoding::Current() { return current; }

ReplyDecoding::Paused::Paused() noexcept : suspended_(current) { current = nullptr; }

ReplyDecoding::Paused::~Paused() { current = suspended_; }

void ReplyDecoding::Charge(std::size_t bytes) {
  Expect(bytes);
  if (current) current->charged_ += bytes;
}

void ReplyDecoding::Expect(std::size_t bytes) {
  const ReplyDecoding* decoding = current;
  if (decoding && bytes > decoding->budget_ - decoding->charged_) {
    throw ReplyTooLarge(absl::StrCat("Reply decodes to more than ", decoding->budget_ / (1024 * 1024), " MiB"));
  }
}

}  // namespace onvif
