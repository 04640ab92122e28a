#include "onvif/schema/xml_element_value.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include <absl/strings/str_cat.h>

#include "onvif/schema/xml_writers.hpp"

namespace onvif {

XmlElementValue::XmlElementValue(std::string name, std::vector<std::pair<std::string, std::string>> attributes,
                                 std::string text, std::vector<XmlElementValue> children)
    : name(std::move(name)), attributes(std::move(attributes)), text(std::move(text)), children(std::move(children)) {}

namespace {

// The prefix that a qualified name needs declared: "p" for p:x, "" (the default namespace) for an
// unprefixed element name; none for unprefixed attributes and the reserved xml and xmlns prefixes.
std::optional<std::string_view> PrefixOf(std::string_view qualified, bool is_element) {
  const std::size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) return is_element ? std::optional<std::string_view>("") : std::nullopt;
  const std::string_view prefix = qualified.substr(0, colon);
  if (prefix == "xml" || prefix == "xmlns") return std::nullopt;
  return prefix;
}

// Compares namespace names, reading each held text at most once however often it is compared: a
// text is known by where it is held (its bytes' address and length) once it has been read, and
// equal texts get the same number. Many elements inherit one shared declaration, and the output
// binds a prefix from a copy or from an element's own attribute, so comparing the bytes each time
// would read a long name again for every element. The texts compared must stay where they are
// while this lives.
class NamespaceTexts {
 public:
  bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.data() == b.data() || NumberOf(a) == NumberOf(b);
  }

 private:
  struct Place {
    const char* data;
    std::size_t size;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    std::size_t operator()(const Place& place) const {
      return std::hash<const void*>()(place.data) ^ (std::hash<std::size_t>()(place.size) << 1);
    }
  };

  std::size_t NumberOf(std::string_view text) {
    const auto [held, added] = by_place_.try_emplace(Place{text.data(), text.size()}, 0);
    if (added) held->second = by_text_.try_emplace(text, by_text_.size()).first->second;
    return held->second;
  }

  std::unordered_map<Place, std::size_t, PlaceHash> by_place_;
  std::unordered_map<std::string_view, std::size_t> by_text_;
};

// What one entry of a hash table keyed by a prefix takes: its node and its bucket.
constexpr std::size_t kTableEntryBytes = 8 * sizeof(void*);

bool IsElement(const pugi::xml_node& node) { return node.type() == pugi::node_element; }

template <class Range, class Keep>
std::size_t CountOf(const Range& range, Keep keep) {
  return static_cast<std::size_t>(std::count_if(range.begin(), range.end(), keep));
}

// Prefix bindings that nested elements add and take back as they end: a hash table for constant-time
// look-up, and a stack of what each binding hid, so that no element's look-ups depend on how many
// attributes or declarations surround it.
template <class Binding>
class ScopedBindings {
 public:
  const Binding* Find(std::string_view prefix) const {
    const auto found = bound_.find(prefix);
    return found == bound_.end() ? nullptr : &found->second;
  }
  void Bind(std::string_view prefix, Binding binding) {
    const auto [entry, added] = bound_.try_emplace(prefix, binding);
    hidden_.emplace_back(prefix, added ? std::nullopt : std::optional<Binding>(entry->second));
    if (!added) entry->second = binding;
  }
  std::size_t Mark() const { return hidden_.size(); }
  void Unbind(std::size_t mark) {
    for (; hidden_.size() > mark; hidden_.pop_back()) {
      auto& [prefix, hidden] = hidden_.back();
      if (hidden) {
        bound_[prefix] = *hidden;
      } else {
        bound_.erase(prefix);
      }
    }
  }

 private:
  std::unordered_map<std::string_view, Binding> bound_;
  std::vector<std::pair<std::string_view, std::optional<Binding>>> hidden_;
};

}  // namespace

// Reads parsed elements in one pass. Declarations within what is read are bound as their elements are
// entered; what `outer` and its ancestors declare is looked up once per prefix, for all the elements
// read, in the declarations that the decoding found on each ancestor once for every value below it.
class XmlElementValue::Reader {
 public:
  Reader(const pugi::xml_node& outer, ReplyDecoding& decoding) : outer_node_(outer), decoding_(decoding) {}

  // Every part of the value is charged to the decoding budget before it takes room: its own room
  // unless `room_charged` (its parent charged the room of all its children before making it), its
  // name and text, its attributes, the declarations it inherits and the room of its children.
  XmlElementValue Read(const pugi::xml_node& node, int depth, bool room_charged) {
    const std::string_view name = node.name();
    const std::string_view text = node.text().get();
    const std::size_t attributes = CountOf(node.attributes(), [](const pugi::xml_attribute&) { return true; });
    ReplyDecoding::Charge((room_charged ? 0 : sizeof(XmlElementValue)) + name.size() + text.size() +
                          attributes * sizeof(std::pair<std::string, std::string>));
    XmlElementValue value{std::string(name)};
    value.text = text;
    value.attributes.reserve(attributes);
    const std::size_t mark = bound_.Mark();
    for (const pugi::xml_attribute& attr : node.attributes()) {
      const std::string_view attr_name = attr.name();
      const std::string_view attr_value = attr.value();
      ReplyDecoding::Charge(attr_name.size() + attr_value.size());
      value.attributes.emplace_back(attr_name, attr_value);
      if (const auto prefix = DeclaredPrefix(attr.name())) {
        // Its table entry and the record of what it hides.
        ReplyDecoding::Charge(2 * kTableEntryBytes);
        bound_.Bind(*prefix, {attr, depth});
      }
    }
    if (node.type() == pugi::node_element) Inherit(node, depth, value);
    if (depth < kMaxDepth) {
      const std::size_t count = CountOf(node.children(), IsElement);
      ReplyDecoding::Charge(count * sizeof(XmlElementValue));
      value.children.reserve(count);
      for (const pugi::xml_node& child : node.children()) {
        if (IsElement(child)) value.children.push_back(Read(child, depth + 1, true));
      }
    }
    bound_.Unbind(mark);
    return value;
  }

 private:
  // Looks up, once per prefix, the declarations that the element's name and attribute names rely
  // on and an ancestor made, and keeps them on the value.
  void Inherit(const pugi::xml_node& node, int depth, XmlElementValue& value) {
    const std::size_t element = ++elements_;
    declaring_.clear();  // no longer than the element's attributes, charged already
    auto inherit = [&](std::string_view qualified, bool is_element) {
      const auto prefix = PrefixOf(qualified, is_element);
      if (!prefix) return;
      auto last = last_use_.find(*prefix);
      if (last == last_use_.end()) {
        ReplyDecoding::Charge(kTableEntryBytes);
        last = last_use_.emplace(*prefix, 0).first;
      } else if (last->second == element) {
        return;  // already looked up for this element
      }
      last->second = element;
      const pugi::xml_attribute declaring = Inherited(*prefix, depth);
      // An inherited empty default namespace needs no declaration.
      if (!declaring || (prefix->empty() && *declaring.value() == '\0')) return;
      declaring_.push_back(declaring);
    };
    // The names are taken from the document: the tables keep views of them beyond this value.
    inherit(node.name(), true);
    for (const pugi::xml_attribute& attr : node.attributes()) inherit(attr.name(), false);
    ReplyDecoding::Charge(declaring_.size() * sizeof(value.namespaces[0]));
    value.namespaces.reserve(declaring_.size());
    for (const pugi::xml_attribute& declaring : declaring_)
      value.namespaces.push_back(decoding_.Declaration(declaring));
  }

  struct Binding {
    pugi::xml_attribute declaring;
    int depth;
  };

  // The declaration of `prefix` that the element at `depth` inherits; none when the element declares
  // it itself or nothing does.
  pugi::xml_attribute Inherited(std::string_view prefix, int depth) {
    if (const Binding* binding = bound_.Find(prefix)) {
      return binding->depth == depth ? pugi::xml_attribute() : binding->declaring;
    }
    auto entry = outer_.find(prefix);
    if (entry == outer_.end()) {
      ReplyDecoding::Charge(kTableEntryBytes);
      entry = outer_.emplace(prefix, pugi::xml_attribute()).first;
      for (pugi::xml_node ancestor = outer_node_; ancestor && !entry->second; ancestor = ancestor.parent()) {
        entry->second = decoding_.DeclarationOn(ancestor, prefix);
      }
    }
    return entry->second;
  }

  const pugi::xml_node outer_node_;
  ReplyDecoding& decoding_;
  ScopedBindings<Binding> bound_;                                    // declared within what is read
  std::unordered_map<std::string_view, pugi::xml_attribute> outer_;  // declared around it, looked up
  std::unordered_map<std::string_view, std::size_t> last_use_;       // prefix -> element last using it
  std::size_t elements_ = 0;
  std::vector<pugi::xml_attribute> declaring_;  // what the element being read inherits
};

namespace {

// Runs `read` with the decoding open on this thread, or, without one, an unbounded one of its own:
// on its own an element still shares declarations among its descendants.
template <class Read>
auto WithDecoding(Read read) {
  if (ReplyDecoding* decoding = ReplyDecoding::Current()) return read(*decoding);
  ReplyDecoding own(static_cast<std::size_t>(-1));
  return read(own);
}

}  // namespace

XmlElementValue::XmlElementValue(const pugi::xml_node& node) {
  *this = WithDecoding([&](ReplyDecoding& decoding) { return Reader(node.parent(), decoding).Read(node, 0, false); });
}

std::vector<XmlElementValue> XmlElementValue::ReadChildren(const pugi::xml_node& node) {
  auto kept = [](const pugi::xml_node& child) {
    return child.type() == pugi::node_element || child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata;
  };
  return WithDecoding([&](ReplyDecoding& decoding) {
    const std::size_t count = CountOf(node.children(), kept);
    ReplyDecoding::Charge(count * sizeof(XmlElementValue));
    std::vector<XmlElementValue> children;
    children.reserve(count);
    Reader reader(node, decoding);
    for (const pugi::xml_node& child : node.children()) {
      if (kept(child)) children.push_back(reader.Read(child, 0, true));
    }
    return children;
  });
}

bool XmlElementValue::operator==(const XmlElementValue& other) const {
  return attributes.size() == other.attributes.size() && children.size() == other.children.size() &&
         name == other.name && text == other.text &&
         std::is_permutation(attributes.begin(), attributes.end(), other.attributes.begin(), other.attributes.end()) &&
         std::is_permutation(children.begin(), children.end(), other.children.begin(), other.children.end());
}

namespace {

// Every text and attribute value written: tabs and line breaks become character references too, so
// that an element takes one line and each value reads back as it was.
void AppendEscaped(std::string& out, std::string_view text) {
  AppendXmlEscaped(out, text, XmlWhitespace::kAsReferences);
}

}  // namespace

// Writes elements with the prefixes that the output binds around the element being written, so that
// an inherited declaration is written only where the output does not bind its prefix to it already.
class XmlElementValue::Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Bind(const NamespaceDeclaration& declaration) {
    if (const auto prefix = DeclaredPrefix(declaration.first)) bound_.Bind(*prefix, declaration.second);
  }

  // `first`: declarations to write on the element before its own; `marker`: an attribute to write
  // after its own.
  void Write(const XmlElementValue& element, std::span<const NamespaceDeclaration> first,
             const Attribute* marker = nullptr) {
    if (element.name.empty()) {  // a text child, as ElementItem keeps them
      AppendEscaped(out_, element.text);
      return;
    }
    absl::StrAppend(&out_, "<", element.name);
    const std::size_t mark = bound_.Mark();
    for (const NamespaceDeclaration& declaration : first) Declare(declaration);
    for (const auto& declaration : element.namespaces) Declare(*declaration);
    for (const auto& [attr_name, value] : element.attributes) {
      absl::StrAppend(&out_, " ", attr_name, "=\"");
      AppendEscaped(out_, value);
      out_ += '"';
      if (const auto prefix = DeclaredPrefix(attr_name)) bound_.Bind(*prefix, value);
    }
    if (marker) {
      out_ += ' ';
      out_.append(marker->first);
      out_ += "=\"";
      AppendEscaped(out_, marker->second);
      out_ += '"';
    }
    out_ += '>';
    AppendEscaped(out_, element.text);
    for (const XmlElementValue& child : element.children) Write(child, {});
    absl::StrAppend(&out_, "</", element.name, ">");
    bound_.Unbind(mark);
  }

 private:
  void Declare(const NamespaceDeclaration& declaration) {
    const auto prefix = DeclaredPrefix(declaration.first);
    if (prefix) {
      const std::string_view* bound = bound_.Find(*prefix);
      if (bound && texts_.Same(*bound, declaration.second)) return;
      bound_.Bind(*prefix, declaration.second);
    }
    AppendDeclarations(out_, std::span(&declaration, 1));
  }

  std::string& out_;
  ScopedBindings<std::string_view> bound_;
  NamespaceTexts texts_;
};

std::vector<NamespaceDeclaration> XmlElementValue::SharedDeclarations(
    std::span<const XmlElementValue> elements, std::span<const std::string_view> enclosing_uses) {
  // For each prefix that an element uses without declaring it within the elements: the inherited
  // declaration it needs, or null where it relies on what encloses the elements; and whether two
  // uses need it bound differently.
  struct Need {
    const NamespaceDeclaration* declaration;
    bool conflicting;
  };
  std::unordered_map<std::string_view, Need> needs;
  std::vector<std::string_view> order;
  NamespaceTexts texts;
  auto need = [&](std::string_view prefix, const NamespaceDeclaration* declaration) {
    const auto [entry, added] = needs.try_emplace(prefix, Need{declaration, false});
    if (added) {
      order.push_back(prefix);
      return;
    }
    const NamespaceDeclaration* known = entry->second.declaration;
    if (known != declaration && (!known || !declaration || !texts.Same(known->second, declaration->second))) {
      entry->second.conflicting = true;
    }
  };
  for (const std::string_view prefix : enclosing_uses) need(prefix, nullptr);

  ScopedBindings<bool> within;                                            // declared by an element written
  std::unordered_map<std::string_view, const XmlElementValue*> inherits;  // prefix -> last element inheriting it
  auto visit = [&](const auto& self, const XmlElementValue& element) -> void {
    if (element.name.empty()) return;  // a text child
    const std::size_t mark = within.Mark();
    for (const auto& attribute : element.attributes) {
      if (const auto prefix = DeclaredPrefix(attribute.first)) within.Bind(*prefix, true);
    }
    for (const auto& declaration : element.namespaces) {
      const auto prefix = DeclaredPrefix(declaration->first);
      if (!prefix || within.Find(*prefix)) continue;
      inherits[*prefix] = &element;
      need(*prefix, declaration.get());
    }
    auto use = [&](std::string_view qualified, bool is_element) {
      const auto prefix = PrefixOf(qualified, is_element);
      if (!prefix || within.Find(*prefix)) return;
      const auto inheriting = inherits.find(*prefix);
      if (inheriting == inherits.end() || inheriting->second != &element) need(*prefix, nullptr);
    };
    use(element.name, true);
    for (const auto& attribute : element.attributes) use(attribute.first, false);
    for (const XmlElementValue& child : element.children) self(self, child);
    within.Unbind(mark);
  };
  for (const XmlElementValue& element : elements) visit(visit, element);

  std::vector<NamespaceDeclaration> shared;
  for (const std::string_view prefix : order) {
    const Need& found = needs.at(prefix);
    if (found.declaration && !found.conflicting) shared.push_back(*found.declaration);
  }
  return shared;
}

void XmlElementValue::AppendXml(std::string& out, std::span<const XmlElementValue> elements,
                                const std::vector<NamespaceDeclaration>& shared, const Attribute* marker) {
  Writer writer(out);
  for (const NamespaceDeclaration& declaration : shared) writer.Bind(declaration);
  for (const XmlElementValue& element : elements) writer.Write(element, {}, marker);
}

bool XmlElementValue::WritesAs(std::string_view expected, std::span<const XmlElementValue> elements,
                               const std::vector<NamespaceDeclaration>& shared, const Attribute* marker) {
  std::string written;
  Writer writer(written);
  for (const NamespaceDeclaration& declaration : shared) writer.Bind(declaration);
  for (const XmlElementValue& element : elements) {
    written.clear();
    writer.Write(element, {}, marker);
    if (!expected.starts_with(written)) return false;
    expected.remove_prefix(written.size());
  }
  return expected.empty();
}

void XmlElementValue::AppendDeclarations(std::string& out, std::span<const NamespaceDeclaration> declarations) {
  for (const auto& [attribute, name_space] : declarations) {
    absl::StrAppend(&out, " ", attribute, "=\"");
    AppendEscaped(out, name_space);
    out += '"';
  }
}

std::string XmlElementValue::ToXml() const {
  std::string out;
  Writer(out).Write(*this, SharedDeclarations(std::span(this, 1)));
  return out;
}

}  // namespace onvif
