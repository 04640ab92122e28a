#include "onvif/schema/reply_decoding.hpp"

#include <algorithm>

#include <absl/strings/str_cat.h>

namespace onvif {

namespace {

thread_local ReplyDecoding* current = nullptr;

}  // namespace

std::optional<std::string_view> DeclaredPrefix(std::string_view attribute) {
  constexpr std::string_view kXmlns = "xmlns";
  if (!attribute.starts_with(kXmlns)) return std::nullopt;
  if (attribute.size() == kXmlns.size()) return std::string_view();
  if (attribute[kXmlns.size()] != ':') return std::nullopt;
  return attribute.substr(kXmlns.size() + 1);
}

ReplyDecoding::ReplyDecoding(std::size_t budgetBytes) : budget_(budgetBytes), outer_(current) { current = this; }

ReplyDecoding::~ReplyDecoding() { current = outer_; }

ReplyDecoding* ReplyDecoding::Current() { return current; }

ReplyDecoding::Paused::Paused() noexcept : suspended_(current) { current = nullptr; }

ReplyDecoding::Paused::~Paused() { current = suspended_; }

std::shared_ptr<const NamespaceDeclaration> ReplyDecoding::Declaration(const pugi::xml_attribute& declaring) {
  // An attribute's address names one declaration for the whole decoding: the reply's document
  // outlives it, and a document freed within it (TemporaryDocument) clears this table as it ends.
  // The texts are viewed only here, on the first look-up: a view measures the whole name.
  const auto found = declarations_.find(declaring.internal_object());
  if (found != declarations_.end()) return found->second;
  const std::string_view name = declaring.name();
  const std::string_view value = declaring.value();
  // The table's entry (its node and bucket), the pair with its control block, and the texts.
  Charge(sizeof(decltype(declarations_)::value_type) + 2 * sizeof(void*) + sizeof(NamespaceDeclaration) +
         4 * sizeof(void*) + name.size() + value.size());
  auto shared = std::make_shared<const NamespaceDeclaration>(name, value);
  declarations_.emplace(declaring.internal_object(), shared);
  return shared;
}

pugi::xml_attribute ReplyDecoding::DeclarationOn(const pugi::xml_node& node, std::string_view prefix) {
  auto prefix_of = [](const pugi::xml_attribute& attribute) { return *DeclaredPrefix(attribute.name()); };
  auto found = scopes_.find(node.internal_object());
  if (found == scopes_.end()) {
    std::size_t count = 0;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      ++attributes_scanned_;
      count += DeclaredPrefix(attribute.name()).has_value();
    }
    // The table's node and bucket, and a handle for each declaration.
    Charge(sizeof(decltype(scopes_)::value_type) + 3 * sizeof(void*) + count * sizeof(pugi::xml_attribute));
    std::vector<pugi::xml_attribute> declared;
    declared.reserve(count);
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      if (DeclaredPrefix(attribute.name())) declared.push_back(attribute);
    }
    std::stable_sort(declared.begin(), declared.end(),
                     [&](const auto& a, const auto& b) { return prefix_of(a) < prefix_of(b); });
    found = scopes_.emplace(node.internal_object(), std::move(declared)).first;
  }
  const std::vector<pugi::xml_attribute>& declared = found->second;
  const auto first =
      std::lower_bound(declared.begin(), declared.end(), prefix,
                       [&](const auto& attribute, std::string_view p) { return prefix_of(attribute) < p; });
  return first != declared.end() && prefix_of(*first) == prefix ? *first : pugi::xml_attribute();
}

ReplyDecoding::TemporaryDocument::~TemporaryDocument() {
  if (current) {
    current->scopes_.clear();
    current->declarations_.clear();
  }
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
