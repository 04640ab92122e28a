/*
 * Helpers that the signal templates and generated parsers call out of line: posting a handler to
 * an executor, running a user callback so that whatever it throws is reported on stderr and never
 * escapes, and finding a response element below Envelope/Body by local names.
 */
#include "onvif/operation_table.hpp"

#include <iostream>

#include <absl/strings/str_split.h>
#include <boost/asio/post.hpp>

#include "onvif/operation_signal.hpp"

namespace onvif {

void PostToExecutor(const boost::asio::any_io_executor& executor, std::function<void()> handler) {
  boost::asio::post(executor, std::move(handler));
}

// Swallowing here keeps DeliverHere, which is noexcept, from terminating on a throwing callback.
void RunUserCallback(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    std::cerr << "onvif::OperationSignal: callback threw: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "onvif::OperationSignal: callback threw" << std::endl;
  }
}

}  // namespace onvif

namespace onvif::reply {

namespace {

// The first element in document order below `parent` along `steps` (local names), as the XPath
// "*[local-name()='a']/*[local-name()='b']..." would select it.
pugi::xml_node Descend(const pugi::xml_node& parent, const std::vector<std::string>& steps, std::size_t index) {
  if (index == steps.size()) return parent;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || steps[index] != LocalName(child.name())) continue;
    // Backtracks: with two A children, only the second holding B, steps A,B still select that B.
    if (const pugi::xml_node found = Descend(child, steps, index + 1)) return found;
  }
  return {};
}

}  // namespace

std::string MissingResponse(const pugi::xml_document& document, std::string_view reported) {
  std::string reason = FaultReason(document);
  // A SOAP fault's reason wins over the generic not-found text.
  if (!reason.empty()) return reason;
  std::string text = "/Envelope/Body/";
  text.append(reported);
  text += " element not found";
  return text;
}

pugi::xml_node SelectResponse(const pugi::xml_document& document, const char* path) {
  std::vector<std::string> steps{"Envelope", "Body"};
  // "A/B" appends steps A then B after Envelope and Body.
  for (const auto piece : absl::StrSplit(path, '/')) steps.emplace_back(piece);
  return Descend(document, steps, 0);
}

}  // namespace onvif::reply
