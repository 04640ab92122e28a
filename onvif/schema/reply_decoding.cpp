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

std::shared_ptr<const NamespaceDeclaration> ReplyDecoding::Declaration(const void* declaring, std::string_view name,
                                                                       std::string_view value) {
  auto& shared = declarations_[declaring];
  if (!shared || shared->first != name || shared->second != value) {
    shared = std::make_shared<const NamespaceDeclaration>(name, value);
  }
  return shared;
}

void ReplyDecoding::Charge(std::size_t bytes) {
  Expect(bytes);
  if (current) current->charged_ += bytes;
}

void ReplyDecoding::Expect(std::size_t bytes) {
  const ReplyDecoding* decoding = current;
  if (decoding && bytes > decoding->budget_ - decoding->charged_) {
    throw ReplyTooLarge(
        absl::StrCat("Reply decodes to more than ", decoding->budget_ / (std::size_t{1024} * 1024), " MiB"));
  }
}

}  // namespace onvif
