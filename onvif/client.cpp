#include "onvif/client.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>

#include <absl/strings/str_cat.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/regex.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "onvif/schema/reply_decoding.hpp"
#include "utility/encoding.hpp"
#include "utility/openssl_setup.hpp"
#include "utility/random.hpp"

namespace onvif {

namespace {

constexpr const char* kEnvelopeOpen =
    "<s:Envelope"
    " xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:a=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:media=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:deviceio=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
    " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:ptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\""
    " xmlns:trv=\"http://www.onvif.org/ver10/receiver/wsdl\""
    " xmlns:trp1=\"http://www.onvif.org/ver10/replay/wsdl\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:tns1=\"http://www.onvif.org/ver10/topics\""
    ">";

constexpr const char* kSoapEnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressingNamespace = "http://www.w3.org/2005/08/addressing";
static_assert(std::string_view(kEnvelopeOpen).find(kSoapEnvelopeNamespace) != std::string_view::npos &&
              std::string_view(kEnvelopeOpen).find(kAddressingNamespace) != std::string_view::npos);

// The prefix that the header's own names use for `name_space`: `usual`, the envelope's, unless the
// reference parameters' shared declarations bind it to another namespace; then the first of usual0,
// usual1, ... that neither they nor a parameter's own attributes declare, which the header declares.
std::string HeaderPrefix(const std::string& usual, std::string_view name_space,
                         const std::vector<NamespaceDeclaration>& shared, std::span<const XmlElementValue> parameters) {
  std::unordered_set<std::string_view> taken;
  bool rebound = false;
  for (const auto& [declaration, bound] : shared) {
    taken.insert(declaration);
    rebound |= declaration == "xmlns:" + usual && bound != name_space;
  }
  if (!rebound) return usual;
  for (const XmlElementValue& parameter : parameters) {
    for (const auto& attribute : parameter.attributes) taken.insert(attribute.first);
  }
  // At most taken.size() candidates are taken, so this ends within one more.
  for (std::size_t i = 0;; ++i) {
    std::string candidate = absl::StrCat(usual, i);
    if (!taken.contains("xmlns:" + candidate)) return candidate;
  }
}

// What a header that echoes `parameters` writes besides them: the prefixes of its own names, its
// declarations, and the inherited declarations that the parameters share (those it carries for them).
struct EchoHead {
  explicit EchoHead(std::span<const XmlElementValue> parameters)
      : shared(XmlElementValue::SharedDeclarations(parameters)),
        soap_prefix(HeaderPrefix("s", kSoapEnvelopeNamespace, shared, parameters)),
        addressing_prefix(HeaderPrefix("a", kAddressingNamespace, shared, parameters)),
        marker(addressing_prefix + ":IsReferenceParameter") {
    // The header's own names keep the envelope's s and a unless the parameters need those bound
    // elsewhere.
    if (soap_prefix != "s") absl::StrAppend(&declarations, " xmlns:", soap_prefix, "=\"", kSoapEnvelopeNamespace, "\"");
    if (addressing_prefix != "a") {
      absl::StrAppend(&declarations, " xmlns:", addressing_prefix, "=\"", kAddressingNamespace, "\"");
    }
    XmlElementValue::AppendDeclarations(declarations, shared);
  }

  // The attribute that marks each parameter as one.
  XmlElementValue::Attribute Marker() const { return {marker, "true"}; }

  std::vector<NamespaceDeclaration> shared;
  std::string soap_prefix;
  std::string addressing_prefix;
  std::string marker;
  std::string declarations;
};

const ReferenceEcho& NoEcho() {
  static const ReferenceEcho none{std::vector<XmlElementValue>()};
  return none;
}

constexpr const char* kAnonymousAddress = "http://www.w3.org/2005/08/addressing/anonymous";
constexpr const char* kSecextNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kUsernameTokenProfile =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0";
constexpr const char* kMessageSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0";
constexpr const char* kUtilityNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

constexpr boost::regex::flag_type kRegexFlags = boost::regex::perl | boost::regex::icase;
constexpr const char* kMultipartPattern = "Content-Type:[\\s]*multipart\\/related";
constexpr const char* kParameterPattern = "([^=]+)=\\\"?([^\"]+)\\\"?";
constexpr const char* kPartContentTypePattern = "Content-Type:[\\s](.*)";
constexpr const char* kContentIdPattern = "Content-ID:[\\s]<([^>]+)>";

boost::asio::ip::address UnspecifiedAddress() { return boost::asio::ip::address_v4(); }

bool Anchored(const std::string& text, boost::smatch& match, const boost::regex& re) {
  return boost::regex_search(text, match, re, boost::match_continuous);
}

struct ReplyRegexes {
  const boost::regex& multipart;
  const boost::regex& parameter;
  const boost::regex& partContentType;
  const boost::regex& contentId;
};

bool SplitMtom(const ReplyRegexes& re, const std::vector<std::string>& headers, const ByteVector& body,
               std::string& body_text, AttachmentMap& attachments) {
  boost::smatch match;
  const std::string* multipart_line = nullptr;
  for (const std::string& line : headers) {
    if (Anchored(line, match, re.multipart)) {
      multipart_line = &line;
      break;
    }
  }
  if (!multipart_line) {
    body_text.assign(body.begin(), body.end());
    return true;
  }
  const std::string rest = multipart_line->substr(static_cast<std::size_t>(match.length(0)));
  static const boost::regex separator(";[\\s]*");
  std::string delimiter;
  for (boost::sregex_token_iterator it(rest.begin(), rest.end(), separator, -1), end; it != end; ++it) {
    const std::string piece = it->str();
    boost::smatch parameter;
    if (Anchored(piece, parameter, re.parameter) && boost::algorithm::iequals(parameter[1].str(), "boundary")) {
      delimiter = "\r\n--" + boost::algorithm::trim_right_copy(parameter[2].str());
    }
  }
  if (delimiter.empty()) return false;

  static const boost::regex line_break("\r\n|\r|\n");
  static const std::string kBlankLine = "\r\n\r\n";
  for (const ByteVector& piece : SplitBytes(body, ByteVector(delimiter.begin(), delimiter.end()))) {
    if (piece.size() < 4) continue;
    const auto split = std::search(piece.begin(), piece.end(), kBlankLine.begin(), kBlankLine.end());
    if (split == piece.end()) continue;
    const std::string header_block(piece.begin(), split);
    ByteVector data(split + 4, piece.end());
    const std::string* content_type = nullptr;
    std::string content_id;
    bool have_content_id = false;
    std::vector<std::string> lines;
    for (boost::sregex_token_iterator it(header_block.begin(), header_block.end(), line_break, -1), end; it != end;
         ++it) {
      lines.push_back(it->str());
    }
    for (const std::string& line : lines) {
      boost::smatch m;
      if (!content_type && Anchored(line, m, re.partContentType)) content_type = &line;
      if (!have_content_id && Anchored(line, m, re.contentId)) {
        content_id = m[1].str();
        have_content_id = true;
      }
    }
    if (content_type && content_type->find("application/soap+xml") != std::string::npos) {
      body_text.assign(data.begin(), data.end());
    } else if (have_content_id) {
      attachments[content_id] = std::move(data);
    }
  }
  return true;
}

// Whether `attribute` declares a namespace whose name is longer than the limit. Reads at most one
// byte past the limit of the name, so a long one costs no more than a short one.
bool DeclaresTooLongNamespace(const pugi::xml_attribute& attribute) {
  return DeclaredPrefix(attribute.name()) &&
         ::strnlen(attribute.value(), kMaxReplyNamespaceLength + 1) > kMaxReplyNamespaceLength;
}

// The reply limits on a parsed document, in one walk (pugixml walks the tree iteratively): elements
// nested deeper than the limit; what the document holds against the node limit: every node, and
// every attribute, which pugixml keeps in a structure of about the same size (40 bytes to a node's
// 64), so either can be what many short items turn a reply into; and namespace names longer than
// their limit.
struct LimitCheck : pugi::xml_tree_walker {
  bool tooDeep = false;
  bool tooMany = false;
  bool tooLongNamespace = false;
  std::size_t nodes = 0;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_element && depth() >= kMaxReplyXmlDepth) {
      tooDeep = true;
      return false;
    }
    ++nodes;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      ++nodes;
      if (DeclaresTooLongNamespace(attribute)) {
        tooLongNamespace = true;
        return false;
      }
    }
    if (nodes > kMaxReplyNodes) {
      tooMany = true;
      return false;
    }
    return true;
  }
};

// Whether the text has more markup than a document within the node limit can: every node but a text
// starts with a '<' and an element has at most two, while texts lie between them. Checked before
// parsing, so that the parse itself never builds more than a few times the limit's nodes (the
// parse options keep no comments or processing instructions, but each still splits a text in two).
bool TooMuchMarkup(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) > 2 * kMaxReplyNodes;
}

std::string CreatedText(std::int64_t timeOffsetMs) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const std::int64_t t = now - timeOffsetMs;
  std::int64_t seconds = t / 1000;
  std::tm fields{};
  std::time_t as_time = static_cast<std::time_t>(seconds);
  if (!gmtime_r(&as_time, &fields)) {
    as_time = std::time(nullptr);
    gmtime_r(&as_time, &fields);
  }
  // Composed in fixed buffers: absl's formatter ends the process when the string it fills cannot grow
  // (it writes from a destructor), and this runs on the caller's thread for every request.
  std::array<char, 16> millis{};
  std::snprintf(millis.data(), millis.size(), "%03d", static_cast<int>(t - seconds * 1000));
  millis[3] = '\0';  // at most three characters
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%d-%02d-%02dT%02d:%02d:%02d.%sZ", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, millis.data());
  return text.data();
}

}  // namespace

int Init() {
  curl_global_sslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return 1;
  // libcurl sets OpenSSL up but ignores whether that worked; a broken OpenSSL would crash at the first
  // WS-Security nonce.
  if (!utility::OpenSslSetUp()) {
    curl_global_cleanup();
    return 1;
  }
  return 0;
}

int Destroy() {
  curl_global_cleanup();
  return 0;
}

std::vector<ByteVector> SplitBytes(const ByteVector& input, const ByteVector& delimiter) {
  std::vector<ByteVector> pieces;
  if (delimiter.empty()) {
    pieces.push_back(input);
    return pieces;
  }
  std::size_t position = 0;
  while (position < input.size()) {
    auto found = input.end();
    if (input.size() - position >= delimiter.size()) {
      found = std::search(input.begin() + static_cast<std::ptrdiff_t>(position), input.end(), delimiter.begin(),
                          delimiter.end());
    }
    if (found == input.end()) {
      pieces.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(position), input.end());
      break;
    }
    pieces.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(position), found);
    position = static_cast<std::size_t>(found - input.begin()) + delimiter.size();
  }
  return pieces;
}

bool SplitMtomReply(const std::vector<std::string>& headers, const ByteVector& body, std::string& body_text,
                    AttachmentMap& attachments) {
  static const boost::regex multipart(kMultipartPattern, kRegexFlags);
  static const boost::regex parameter(kParameterPattern, kRegexFlags);
  static const boost::regex part_content_type(kPartContentTypePattern, kRegexFlags);
  static const boost::regex content_id(kContentIdPattern, kRegexFlags);
  return SplitMtom({multipart, parameter, part_content_type, content_id}, headers, body, body_text, attachments);
}

std::string FaultReason(const pugi::xml_document& document) {
  std::string message;
  const pugi::xpath_node fault =
      document.select_node("/*[local-name()='Envelope']/*[local-name()='Body']/*[local-name()='Fault']");
  if (fault) {
    if (const pugi::xpath_node s = fault.node().select_node("*[local-name()='faultstring']")) {
      message = s.node().text().get();
    }
    if (const pugi::xpath_node r = fault.node().select_node("*[local-name()='Reason']/*[local-name()='Text']")) {
      message = r.node().text().get();
    }
  }
  // Pretty-printed faults wrap the text in the document's line breaks and indentation.
  boost::algorithm::trim(message);
  return message;
}

std::string HttpErrorMessage(long status, const std::string& body_text) {
  std::string message;
  pugi::xml_document document;
  // An error body is parsed within the same limits as a reply.
  if (ParseReplyDocument(body_text, document).empty()) message = FaultReason(document);
  if (message.empty()) {
    message =
        body_text.empty() ? absl::StrCat("HTTP error ", status) : absl::StrCat("HTTP error ", status, ":\n", body_text);
  }
  return message;
}

std::string ReplyDocument(long status, const std::string& body_text, pugi::xml_document& document) {
  if (status < 200 || status > 299) return HttpErrorMessage(status, body_text);
  return ParseReplyDocument(body_text, document);
}

std::string ParseReplyDocument(const std::string& body_text, pugi::xml_document& document) {
  if (body_text.empty()) return "Invalid xml";
  std::string too_many = absl::StrCat("Reply holds more than ", kMaxReplyNodes, " nodes");
  if (TooMuchMarkup(body_text)) return too_many;
  const pugi::xml_parse_result parsed = document.load_string(body_text.c_str());
  // pugixml reports memory it could not get as a status of the parse: no fault of the reply.
  if (parsed.status == pugi::status_out_of_memory) return kOutOfMemoryMessage;
  if (!parsed) return "Invalid xml:\n" + body_text;
  LimitCheck check;
  if (!document.traverse(check)) document.reset();
  if (check.tooDeep) return absl::StrCat("Invalid xml: elements nested deeper than ", kMaxReplyXmlDepth, " levels");
  if (check.tooMany) return too_many;
  if (check.tooLongNamespace) {
    return absl::StrCat("Reply holds a namespace name longer than ", kMaxReplyNamespaceLength, " characters");
  }
  return {};
}

void Connection::Disconnect() const {
  if (const auto block = block_.lock()) {
    std::lock_guard<std::recursive_mutex> lock(block->mutex_);
    block->connected_ = false;
  }
}

bool Connection::IsConnected() const {
  const auto block = block_.lock();
  if (!block) return false;
  std::lock_guard<std::recursive_mutex> lock(block->mutex_);
  return block->connected_;
}

Client::Request::~Request() {
  if (easy) curl_easy_cleanup(easy);
  if (headerList) curl_slist_free_all(headerList);
}

struct Client::PollTimer : boost::asio::steady_timer {
  using boost::asio::steady_timer::steady_timer;
};

struct Client::Internals {
  boost::regex multipartRegex_{kMultipartPattern, kRegexFlags};
  boost::regex parameterRegex_{kParameterPattern, kRegexFlags};
  boost::regex partContentTypeRegex_{kPartContentTypePattern, kRegexFlags};
  boost::regex contentIdRegex_{kContentIdPattern, kRegexFlags};
  boost::uuids::random_generator uuidGenerator_;
};

Client::Client(std::shared_ptr<lockscope::Mutex> mutex)
    : mutex_(std::move(mutex)), internals_(std::make_unique<Internals>()) {}

Client::~Client() { Client::Destroy(); }

int Client::Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                 const std::string& address, const std::string& userName, const std::string& password,
                 std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose) {
  if (address.empty()) return 1;
  // Under the mutex: a poll timer of an earlier Init that fired before Destroy cancelled it may still
  // run Update on an executor thread.
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  multi_ = curl_multi_init();
  if (!multi_) return kInitNoMultiHandle;
  if (executor_) timer_ = std::make_shared<PollTimer>(executor_);
  if (timeOffset) timeOffset_ = *timeOffset;
  proxyParams_ = proxyParams;
  address_ = address;
  userName_ = userName;
  userPassword_ = password;
  maxConcurrent_ = maxConcurrent;
  active_ = 0;
  noWsSecurity_ = noWsSecurity;
  connectionClose_ = connectionClose;
  return 0;
}

void Client::Destroy() {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  if (timer_) {
    try {
      timer_->cancel();
    } catch (const std::exception&) {
    }
    timer_.reset();
  }
  if (multi_) {
    // A Wait on the client thread polls this multi handle without the client mutex: wake it and let
    // the poll end before the handle is freed.
    std::unique_lock<std::mutex> poll_lock(pollMutex_);
    if (polling_) curl_multi_wakeup(multi_);
    pollEnded_.wait(poll_lock, [this] { return !polling_; });
    poll_lock.unlock();
    for (const auto& request : requests_) curl_multi_remove_handle(multi_, request->easy);
    if (delivering_) curl_multi_remove_handle(multi_, delivering_->easy);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }
  queue_.clear();
  toAdd_.clear();
  requests_.clear();
  latencySignal_.disconnect_all_slots();
  maxConcurrent_ = 0;
  active_ = 0;
  proxyParams_.Clear();
  address_.clear();
  userName_.clear();
  userPassword_.clear();
}

std::string Client::GetAddress() const {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  return address_;
}

void Client::SetTimeOffset(std::int64_t timeOffsetMs) {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  timeOffset_ = timeOffsetMs;
}

void Client::SetTlsSettings(const TlsSettings& settings) {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  tls_ = settings;
}

ReferenceEcho::ReferenceEcho(std::span<const XmlElementValue> parameters) {
  // What the reference parameters inherit is declared once, on the header, not on each of them.
  EchoHead head(parameters);
  const XmlElementValue::Attribute marker = head.Marker();
  XmlElementValue::AppendXml(text_, parameters, head.shared, &marker);
  text_.shrink_to_fit();
  soap_prefix_ = std::move(head.soap_prefix);
  addressing_prefix_ = std::move(head.addressing_prefix);
  declarations_ = std::move(head.declarations);
}

bool ReferenceEcho::Echoes(std::span<const XmlElementValue> parameters) const {
  const EchoHead head(parameters);
  const XmlElementValue::Attribute marker = head.Marker();
  return head.soap_prefix == soap_prefix_ && head.addressing_prefix == addressing_prefix_ &&
         head.declarations == declarations_ && XmlElementValue::WritesAs(text_, parameters, head.shared, &marker);
}

std::string Client::BuildEnvelope(bool authenticate, bool addressing, const std::string& action,
                                  const std::vector<XmlElementValue>& referenceParameters, const std::string& to,
                                  const std::string& body) {
  // Only a header with WS-Addressing echoes the parameters.
  if (!addressing) return BuildEnvelope(authenticate, addressing, action, NoEcho(), to, body);
  return BuildEnvelope(authenticate, addressing, action, ReferenceEcho(referenceParameters), to, body);
}

std::string Client::BuildEnvelope(bool authenticate, bool addressing, const std::string& action,
                                  const ReferenceEcho& echo, const std::string& to, const std::string& body) {
  // Room for all but the header's own few names, ids and security block at once: the echo may be
  // large, and it is held once.
  constexpr std::size_t kHeaderBytes = 2048;
  std::string envelope;
  envelope.reserve(std::string_view(kEnvelopeOpen).size() + echo.declarations().size() + echo.text().size() +
                   to.size() + body.size() + kHeaderBytes);
  envelope += kEnvelopeOpen;
  AppendHeader(envelope, authenticate, addressing, action, echo, to);
  absl::StrAppend(&envelope, body, "</s:Envelope>");
  return envelope;
}

std::string Client::BuildHeader(bool authenticate, bool addressing, const std::string& action,
                                const std::vector<XmlElementValue>& referenceParameters, const std::string& to) {
  if (!addressing) return BuildHeader(authenticate, addressing, action, NoEcho(), to);
  return BuildHeader(authenticate, addressing, action, ReferenceEcho(referenceParameters), to);
}

std::string Client::BuildHeader(bool authenticate, bool addressing, const std::string& action,
                                const ReferenceEcho& echo, const std::string& to) {
  std::string header;
  AppendHeader(header, authenticate, addressing, action, echo, to);
  return header;
}

void Client::AppendHeader(std::string& out, bool authenticate, bool addressing, const std::string& action,
                          const ReferenceEcho& given_echo, const std::string& to) {
  const ReferenceEcho& echo = addressing ? given_echo : NoEcho();
  const std::string& s = echo.soapPrefix();
  const std::string& a = echo.addressingPrefix();
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  std::string security_part;
  if (authenticate && !noWsSecurity_ && !userName_.empty()) {
    const std::string created = CreatedText(timeOffset_);
    // The nonce must not be predictable; the random characters come from OpenSSL's generator.
    const std::vector<char> nonce = utility::GenerateRandomChars(20);
    std::string material(nonce.begin(), nonce.end());
    material += created;
    material += userPassword_;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    const int digested = EVP_Digest(material.data(), material.size(), digest, &digest_length, EVP_sha1(), nullptr);
    OPENSSL_cleanse(material.data(), material.size());
    if (digested != 1) {
      // Without its digest the token would only be refused (an empty password): the request fails here
      // instead, with the reason. What OpenSSL queued would be taken for the failure of a later call.
      ERR_clear_error();
      throw std::runtime_error("No digest for the WS-Security token");
    }
    // The encoder gives nothing when OpenSSL has no memory for its buffers; a token with an empty digest
    // or nonce would only be refused.
    const std::string digest_text = utility::Base64EncodeData(digest, static_cast<int>(digest_length));
    const std::string nonce_text = utility::Base64EncodeData(nonce.data(), static_cast<int>(nonce.size()));
    if (digest_text.empty() || nonce_text.empty()) throw std::bad_alloc();
    security_part = absl::StrCat(
        "<Security ", s, ":mustUnderstand=\"1\" xmlns=\"", kSecextNamespace, "\"><UsernameToken><Username>",
        XmlEscape(userName_), "</Username><Password Type=\"", kUsernameTokenProfile, "#PasswordDigest\">", digest_text,
        "</Password><Nonce EncodingType=\"", kMessageSecurity, "#Base64Binary\">", nonce_text,
        "</Nonce><Created xmlns=\"", kUtilityNamespace, "\">", created, "</Created></UsernameToken></Security>");
  }
  if (!addressing && security_part.empty()) return;
  absl::StrAppend(&out, "<", s, ":Header", echo.declarations(), ">");
  if (addressing) {
    absl::StrAppend(&out, "<", a, ":Action ", s, ":mustUnderstand=\"1\">", action, "</", a, ":Action><", a,
                    ":MessageID>urn:uuid:", boost::uuids::to_string(internals_->uuidGenerator_()), "</", a,
                    ":MessageID><", a, ":ReplyTo><", a, ":Address>", kAnonymousAddress);
    // The echo is appended where it goes, not gathered in a part of its own first.
    absl::StrAppend(&out, "</", a, ":Address></", a, ":ReplyTo>", echo.text());
    if (!to.empty()) absl::StrAppend(&out, "<", a, ":To ", s, ":mustUnderstand=\"1\">", XmlEscape(to), "</", a, ":To>");
  }
  absl::StrAppend(&out, security_part, "</", s, ":Header>");
}

RequestHandle Client::SendCommand(const std::string& url, std::int32_t operation, bool authenticate, bool addressing,
                                  const std::string& action, const std::vector<XmlElementValue>& referenceParameters,
                                  const std::string& to, const std::string& body, const AttachmentMap& attachments,
                                  std::int64_t timeoutMs) {
  return SendCommand(CommandParams{url, operation, authenticate, addressing, action, referenceParameters, to, body,
                                   attachments, timeoutMs, nullptr});
}

void Client::NoteSendFailure(const char* reason) noexcept {
  if (reason == nullptr) {
    std::snprintf(sendFailure_.data(), sendFailure_.size(), "%s", kSendFailedMessage);
  } else {
    std::snprintf(sendFailure_.data(), sendFailure_.size(), "%s: %s", kSendFailedMessage, reason);
  }
}

RequestHandle Client::SendCommand(CommandParams command) {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  NoteSendFailure(nullptr);
  try {
    auto request = std::make_unique<Request>();
    request->operation = command.operation;
    request->easy = curl_easy_init();
    // Without an easy handle there is nothing to identify the request by: refuse it now rather than
    // queue it under a null handle that could never be answered. Once libcurl is set up, only a want of
    // memory keeps it from making one.
    if (!request->easy) throw std::bad_alloc();
    if (maxConcurrent_ != 0 && active_ >= maxConcurrent_) {
      RequestHandle handle = request->easy;
      queue_.push_back(QueuedRequest{std::move(request), std::move(command)});
      return handle;
    }
    // Without the poll nothing would drive a first transfer on an executor; it fails only for want of
    // memory for its wait.
    if (requests_.empty() && !ArmPollTimer()) throw std::bad_alloc();
    return StartRequest(std::move(request), command);
  } catch (const std::exception& e) {
    NoteSendFailure(e.what());
    return nullptr;  // no memory for the request: nothing was sent or queued
  }
}

RequestHandle Client::StartRequest(std::unique_ptr<Request> request, const CommandParams& command) {
  try {
    return StartRequestOrThrow(request, command);
  } catch (const std::exception& e) {
    // No memory for the envelope or the headers, or no random bytes for the nonce; the transfer was not
    // handed to libcurl yet, and the record goes with its handle.
    NoteSendFailure(e.what());
    return nullptr;
  }
}

RequestHandle Client::StartRequestOrThrow(std::unique_ptr<Request>& request, const CommandParams& command) {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  // Room for the record first, so that nothing can fail once libcurl holds the transfer.
  requests_.reserve(requests_.size() + 1);
  const std::string& url = command.url;
  const std::string& action = command.action;
  CURL* easy = request->easy;
  if (!easy || !multi_) return nullptr;  // the record (and its handle) is destroyed on return
  // libcurl tells a want of memory apart from other refusals; that one is thrown, so that the request's
  // failure carries its reason (StartRequest).
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    if (!ok) return;
    const CURLcode code = curl_easy_setopt(easy, option, value);
    if (code == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
    ok = code == CURLE_OK;
  };
  auto append = [&](const std::string& line) {
    if (!ok) return;
    // Null only when the list's new entry or its copy of the line could not be allocated.
    curl_slist* list = curl_slist_append(request->headerList, line.c_str());
    if (!list) throw std::bad_alloc();
    request->headerList = list;
  };

  const long verify = tls_.verify ? 1L : 0L;
  set(CURLOPT_URL, url.c_str());
  // Only HTTP and HTTPS, also for redirects: a camera address must never reach other protocols.
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYHOST, tls_.verify ? 2L : 0L);
  set(CURLOPT_SSL_VERIFYPEER, verify);
  if (!tls_.caFile.empty()) set(CURLOPT_CAINFO, tls_.caFile.c_str());
  set(CURLOPT_CONNECTTIMEOUT, 8L);
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(command.timeoutMs));
  set(CURLOPT_PROXY_SSL_VERIFYHOST, tls_.verify ? 2L : 0L);
  set(CURLOPT_PROXY_SSL_VERIFYPEER, verify);
  if (!tls_.caFile.empty()) set(CURLOPT_PROXY_CAINFO, tls_.caFile.c_str());

  if (request->headerList) {
    curl_slist_free_all(request->headerList);
    request->headerList = nullptr;
  }
  const auto envelope_of = [&] {
    if (command.referenceEcho) {
      return BuildEnvelope(command.authenticate, command.addressing, action, *command.referenceEcho, command.to,
                           command.body);
    }
    return BuildEnvelope(command.authenticate, command.addressing, action, command.referenceParameters, command.to,
                         command.body);
  };
  if (command.attachments.empty()) {
    append(absl::StrCat("Content-Type: application/soap+xml; charset=utf-8; action=\"", action, "\""));
    if (ok) {
      const std::string envelope = envelope_of();
      set(CURLOPT_COPYPOSTFIELDS, envelope.c_str());
    }
  } else {
    const std::string boundary = utility::GenerateRandomString(40);
    std::string message = absl::StrCat("\r\n--", boundary, "\r\n",
                                       "Content-ID: <soap@soap>\r\nContent-Type: application/xop+xml; charset=UTF-8; "
                                       "type=\"application/soap+xml\"\r\n\r\n",
                                       envelope_of());
    for (const auto& [contentId, content] : command.attachments) {
      absl::StrAppend(&message, "\r\n--", boundary, "\r\n", "Content-ID: <", contentId,
                      ">\r\nContent-Transfer-Encoding: binary\r\nContent-Type: application/octet-stream\r\n\r\n");
      message.append(content.begin(), content.end());
    }
    absl::StrAppend(&message, "\r\n--", boundary, "--", "\r\n");
    append(absl::StrCat(
        "Content-Type: multipart/related; type=\"application/xop+xml\"; start=\"<soap@soap>\"; boundary=\"", boundary,
        "\"; start-info=\"application/soap+xml\"; action=\"", action, "\""));
    append(absl::StrCat("Content-length: ", message.size()));
    set(CURLOPT_POSTFIELDSIZE, static_cast<long>(message.size()));
    set(CURLOPT_COPYPOSTFIELDS, message.data());
  }
  append("Expect:");
  append("Accept: */*");
  if (connectionClose_) {
    append("Connection: Close");
    set(CURLOPT_FORBID_REUSE, 1L);
  }
  set(CURLOPT_TCP_NODELAY, 1L);
  set(CURLOPT_HTTPHEADER, request->headerList);
  set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

  switch (proxyParams_.type_) {
    case sock::PROXYTYPE_HTTP:
      set(CURLOPT_PROXY, proxyParams_.ToProxyUrl().c_str());
      set(CURLOPT_HTTPPROXYTUNNEL, 1L);
      set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
      set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANYSAFE));
      break;
    case sock::PROXYTYPE_SOCKS5:
      set(CURLOPT_PROXY, proxyParams_.ToProxyUrl().c_str());
      set(CURLOPT_HTTPPROXYTUNNEL, 0L);
      set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
      break;
    default:
      set(CURLOPT_PROXY, "");
      set(CURLOPT_HTTPPROXYTUNNEL, 0L);
      set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
      break;
  }

  // Basic would send the password in clear over plain HTTP; it is only offered over HTTPS.
  const bool secure = boost::algorithm::istarts_with(url, "https://");
  set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(secure ? CURLAUTH_ANY : (CURLAUTH_ANY & ~CURLAUTH_BASIC)));
  set(CURLOPT_USERNAME, userName_.c_str());
  set(CURLOPT_PASSWORD, userPassword_.c_str());

  set(CURLOPT_HEADERFUNCTION, &Client::OnHeader);
  set(CURLOPT_HEADERDATA, request.get());
  set(CURLOPT_WRITEFUNCTION, &Client::OnWrite);
  set(CURLOPT_WRITEDATA, request.get());
  set(CURLOPT_PRIVATE, request.get());
  if (!ok) return nullptr;

  request->operation = command.operation;
  request->started = std::chrono::steady_clock::now();
  bool polling = false;
  {
    std::lock_guard<std::mutex> poll_lock(pollMutex_);
    polling = polling_;
  }
  if (polling) {
    // The client thread is inside curl_multi_poll and owns the multi handle until it returns: hand
    // the transfer over and wake it, rather than leave the transfer waiting for the poll to time out.
    toAdd_.push_back(easy);
    curl_multi_wakeup(multi_);
  } else if (const CURLMcode added = curl_multi_add_handle(multi_, easy); added != CURLM_OK) {
    if (added == CURLM_OUT_OF_MEMORY) throw std::bad_alloc();
    return nullptr;
  }
  ++active_;
  requests_.push_back(std::move(request));
  return easy;
}

// libcurl's C frames must not be unwound: a reply that cannot be stored aborts its transfer.
std::size_t Client::OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  const std::size_t n = size * count;
  if (n > kMaxReplyBytes - request->replyBytes) {
    request->tooLarge = true;
    return 0;  // aborts the transfer
  }
  try {
    request->replyBody.insert(request->replyBody.end(), data, data + n);
  } catch (const std::exception&) {
    request->outOfMemory = true;
    return 0;
  }
  request->replyBytes += n;
  return n;
}

std::size_t Client::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  const std::size_t n = size * count;
  if (n > kMaxReplyBytes - request->replyBytes) {
    request->tooLarge = true;
    return 0;
  }
  try {
    request->replyHeaders.emplace_back(data, n);
  } catch (const std::exception&) {
    request->outOfMemory = true;
    return 0;
  }
  request->replyBytes += n;
  return n;
}

bool Client::SplitReply(const Request& request, std::string& body_text, AttachmentMap& attachments) const {
  const Internals& in = *internals_;
  return SplitMtom({in.multipartRegex_, in.parameterRegex_, in.partContentTypeRegex_, in.contentIdRegex_},
                   request.replyHeaders, request.replyBody, body_text, attachments);
}

void Client::CallHandleError(std::int32_t operation, RequestHandle handle, const boost::asio::ip::address& localAddress,
                             std::int64_t latencyMs, const std::string& message) {
  try {
    HandleError(operation, handle, localAddress, latencyMs, message);
  } catch (const std::exception& e) {
    std::cerr << "onvif::Client: HandleError threw: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "onvif::Client: HandleError threw" << std::endl;
  }
}

void Client::CallHandleErrorNoThrow(std::int32_t operation, RequestHandle handle,
                                    const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                    std::string_view prefix, std::string_view detail) noexcept {
  std::string message;
  try {
    message.append(prefix).append(detail);
  } catch (const std::exception&) {
    message = kOutOfMemoryMessage;  // fits the string's own buffer: nothing to allocate
  }
  CallHandleError(operation, handle, localAddress, latencyMs, message);
}

void Client::AddWaitingTransfers() {
  for (CURL* easy : toAdd_) {
    if (curl_multi_add_handle(multi_, easy) == CURLM_OK) continue;
    // The transfer never reached libcurl: complete it here, as a finished transfer would be.
    const auto it = std::find_if(requests_.begin(), requests_.end(), [easy](const auto& r) { return r->easy == easy; });
    if (it == requests_.end()) continue;
    const std::int32_t operation = (*it)->operation;
    requests_.erase(it);
    --active_;
    CallHandleErrorNoThrow(operation, easy, UnspecifiedAddress(), 0, kSendFailedMessage, {});
  }
  toAdd_.clear();
}

void Client::Wait(std::chrono::milliseconds timeout) {
  CURLM* multi = nullptr;
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    multi = multi_;
    std::lock_guard<std::mutex> poll_lock(pollMutex_);
    polling_ = multi != nullptr;
  }
  if (!multi) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  curl_multi_poll(multi, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
  // Only the poll mutex here: a Destroy waiting for this poll to end holds the client mutex.
  {
    std::lock_guard<std::mutex> poll_lock(pollMutex_);
    polling_ = false;
  }
  pollEnded_.notify_all();
}

void Client::Wakeup() {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  if (multi_) curl_multi_wakeup(multi_);
}

int Client::Update() {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  if (!multi_) return 1;
  if (!toAdd_.empty()) AddWaitingTransfers();
  int running = 0;
  if (curl_multi_perform(multi_, &running) != CURLM_OK) return 2;
  while (multi_) {
    int remaining = 0;
    CURLMsg* message = curl_multi_info_read(multi_, &remaining);
    if (!message) break;
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    char* private_data = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &private_data) != CURLE_OK || !private_data) return 3;
    auto* raw = reinterpret_cast<Request*>(private_data);
    const auto it = std::find_if(requests_.begin(), requests_.end(), [raw](const auto& r) { return r.get() == raw; });
    if (it == requests_.end()) return 3;
    std::unique_ptr<Request> request = std::move(*it);
    requests_.erase(it);
    --active_;
    bool stop = false;
    int status = 0;
    Deliver(std::move(request), result, stop, status);
    if (stop) return status;
  }
  while (multi_ && !queue_.empty() && (maxConcurrent_ == 0 || active_ < maxConcurrent_)) {
    QueuedRequest queued = std::move(queue_.front());
    queue_.pop_front();
    RequestHandle handle = queued.request->easy;
    if (!StartRequest(std::move(queued.request), queued.command)) {
      CallHandleErrorNoThrow(queued.command.operation, handle, UnspecifiedAddress(), 0, kSendFailedMessage, {});
    }
  }
  return 0;
}

void Client::Deliver(std::unique_ptr<Request> request, CURLcode result, bool& stop, int& status) {
  // Ends the transfer after its handler returned (the handle stays live while it is handled).
  struct Removal {
    Client& client;
    std::unique_ptr<Request>& request;
    ~Removal() {
      if (client.multi_) curl_multi_remove_handle(client.multi_, request->easy);
      client.delivering_ = nullptr;
      request.reset();
    }
  } removal{*this, request};
  delivering_ = request.get();
  CURL* easy = request->easy;
  const std::int32_t operation = request->operation;

  boost::asio::ip::address local_address = UnspecifiedAddress();
  char* local_ip = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_LOCAL_IP, &local_ip) == CURLE_OK && local_ip) {
    boost::system::error_code ec;
    const auto parsed = boost::asio::ip::make_address(local_ip, ec);
    if (!ec) local_address = parsed;
  }
  const std::int64_t latency =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - request->started)
          .count();
  try {
    latencySignal_(boost::posix_time::milliseconds(latency));
  } catch (const std::exception& e) {
    std::cerr << "onvif::Client: latency slot threw: " << e.what() << std::endl;
  }

  try {
    Interpret(*request, result, local_address, latency, stop, status);
  } catch (const ReplyTooLarge& e) {
    CallHandleErrorNoThrow(operation, easy, local_address, latency, e.what(), {});
  } catch (const std::exception& e) {
    // Whatever the reply handling threw (std::bad_alloc included) still completes the request: its
    // caller would otherwise wait for ever.
    CallHandleErrorNoThrow(operation, easy, local_address, latency, "Reply not handled: ", e.what());
  } catch (...) {
    CallHandleErrorNoThrow(operation, easy, local_address, latency, "Reply not handled", {});
  }
}

void Client::Interpret(const Request& request, CURLcode result, const boost::asio::ip::address& localAddress,
                       std::int64_t latency, bool& stop, int& status) {
  CURL* easy = request.easy;
  const std::int32_t operation = request.operation;
  if (result != CURLE_OK) {
    const std::string message =
        request.tooLarge      ? absl::StrCat("Reply larger than ", kMaxReplyBytes / (std::size_t{1024} * 1024), " MiB")
        : request.outOfMemory ? std::string(kOutOfMemoryMessage)
                              : std::string(curl_easy_strerror(result));
    CallHandleError(operation, easy, localAddress, latency, message);
    return;
  }

  std::string body_text;
  AttachmentMap attachments;
  bool split = false;
  try {
    split = SplitReply(request, body_text, attachments);
  } catch (const std::bad_alloc&) {
    throw;  // no fault of the reply: Deliver reports it as what it is
  } catch (const std::exception&) {
    split = false;  // the regular expression engine gave up on the reply's headers
  }
  if (!split) {
    CallHandleError(operation, easy, localAddress, latency, "Invalid xml");
    return;
  }

  long response_code = 0;
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response_code) != CURLE_OK) {
    CallHandleError(operation, easy, localAddress, latency, "CURLINFO_RESPONSE_CODE error");
    stop = true;
    status = 1;
    return;
  }
  pugi::xml_document document;
  const std::string error = ReplyDocument(response_code, body_text, document);
  if (!error.empty()) {
    CallHandleError(operation, easy, localAddress, latency, error);
    return;
  }
  // What the values decoded from the reply may hold is bounded; past the budget the request fails
  // with ReplyTooLarge's text (Deliver).
  const ReplyDecoding decoding(kMaxReplyDecodedBytes);
  HandleResponse(operation, easy, localAddress, latency, document, attachments);
}

bool Client::ArmPollTimer() {
  if (!timer_) return true;
  try {
    timer_->expires_after(std::chrono::milliseconds(100));
    std::weak_ptr<Client> weak = weak_from_this();
    timer_->async_wait([weak](const boost::system::error_code& error) {
      if (error) return;
      if (const auto self = weak.lock()) self->OnPollTimer(error);
    });
  } catch (const std::exception&) {
    return false;  // no memory for the wait
  }
  return true;
}

void Client::OnPollTimer(const boost::system::error_code& error) {
  if (error) return;
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  Update();
  if (!requests_.empty() || !queue_.empty()) ArmPollTimer();
}

}  // namespace onvif
