#pragma once
// What decoding one reply into values may hold, for the thread that decodes it. The client core
// opens a ReplyDecoding around handing a parsed reply to its service client; while it is open, the
// values parsed on that thread charge their size to its budget, the XML element values share
// the namespace declarations they inherit, and each node's declarations are found once for all the
// values read below it. Without one, parsing is unbounded and unshared.
// Thread-confined: a ReplyDecoding belongs to the thread that opened it.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace onvif {

// One namespace declaration: ("xmlns:p" or "xmlns", the namespace name).
using NamespaceDeclaration = std::pair<std::string, std::string>;

// The prefix that an attribute named `attribute` declares: "p" for xmlns:p, "" for xmlns; none for
// other attributes.
std::optional<std::string_view> DeclaredPrefix(std::string_view attribute);

// Thrown by ReplyDecoding::Charge past the budget; the client core turns it into the request's error.
class ReplyTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplyDecoding {
 public:
  // Opens the decoding on this thread (an enclosing one is suspended until this one ends). The
  // documents parsed under it must outlive it: declarations are shared by the attribute that
  // declared them.
  explicit ReplyDecoding(std::size_t budgetBytes);
  ~ReplyDecoding();
  ReplyDecoding(const ReplyDecoding&) = delete;
  ReplyDecoding& operator=(const ReplyDecoding&) = delete;

  // The decoding open on this thread; null when there is none.
  static ReplyDecoding* Current();

  // Counts `bytes` of decoded values against the open decoding's budget; nothing without one.
  // Throws ReplyTooLarge when the reply's values pass the budget.
  static void Charge(std::size_t bytes);
  // Throws ReplyTooLarge when `bytes` more would pass the budget, without counting them: for a list
  // whose items will each be charged at least their share.
  static void Expect(std::size_t bytes);

  // The one shared copy of the declaration that the attribute `declaring` makes. Its name and value
  // are read (measured and copied) only the first time: later look-ups go by the attribute's address
  // alone, so a long namespace name costs its length once per reply however many values inherit it.
  // A document parsed and freed within the decoding (a merged topic set) may leave its addresses to
  // another: it must be a TemporaryDocument, which makes the decoding forget them.
  std::shared_ptr<const NamespaceDeclaration> Declaration(const pugi::xml_attribute& declaring);

  // The attribute by which `node` itself declares `prefix` ("" for the default namespace); none when
  // it does not. A node's attributes are read once per decoding, however many values below it look
  // up however many prefixes: a reply cannot make every value it holds read an ancestor's
  // attributes again. The declarations found are charged to the budget.
  pugi::xml_attribute DeclarationOn(const pugi::xml_node& node, std::string_view prefix);
  // How many attributes DeclarationOn has read.
  std::size_t AttributesScanned() const { return attributes_scanned_; }

  std::size_t Charged() const { return charged_; }

  // A document parsed and freed within the decoding (a merged topic set). As it ends, the decoding
  // forgets the declarations found on every node and shared by every attribute: the next document may
  // reuse its addresses.
  class TemporaryDocument : public pugi::xml_document {
   public:
    TemporaryDocument() = default;
    ~TemporaryDocument();
    TemporaryDocument(const TemporaryDocument&) = delete;
    TemporaryDocument& operator=(const TemporaryDocument&) = delete;
  };

  // Suspends the decoding open on this thread while it lives, for code that is no part of the reply
  // (a user callback run from within the delivery).
  class Paused {
   public:
    Paused() noexcept;
    ~Paused();
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

   private:
    ReplyDecoding* suspended_;
  };

 private:
  std::size_t budget_;
  std::size_t charged_ = 0;
  std::unordered_map<const void*, std::shared_ptr<const NamespaceDeclaration>> declarations_;
  // node -> the declaring attributes of the node, sorted by prefix (document order among equals).
  std::unordered_map<const void*, std::vector<pugi::xml_attribute>> scopes_;
  std::size_t attributes_scanned_ = 0;
  ReplyDecoding* outer_;
};

}  // namespace onvif
