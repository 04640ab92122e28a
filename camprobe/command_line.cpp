#include "camprobe/command_line.hpp"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <boost/make_shared.hpp>

#include "utility/wipe_arguments.hpp"

namespace camprobe {

namespace po = boost::program_options;

void PrintLine(std::string_view text) { std::cout << text << std::endl; }

int Exit(ExitCode code) {
  const auto text = kExitTexts[static_cast<int>(code)];
  if (!text.empty()) PrintLine(text);
  return static_cast<int>(code);
}

int Exit(ExitCode code, std::string_view text) {
  PrintLine(text);
  return static_cast<int>(code);
}

Settings::Settings() : proxytype(sock::ProxyTypeToString(sock::PROXYTYPE_NONE)) {}

namespace {

// The value semantic of each option kind of options.def; none declares a default value, so the help
// lists none.
po::value_semantic* SwitchValue() { return new po::untyped_value(true); }
po::value_semantic* TokenValue() { return po::value<std::string>(); }
template <class T>
po::value_semantic* BoundValue(T* target) {
  return po::value<T>(target);
}
po::value_semantic* RequiredValue(std::string* target) { return po::value<std::string>(target)->required(); }

// A port: boost's own conversion to an unsigned type takes "-1" as 65535, so the text is read as a
// signed number and refused outside 0..65535, with the option library's kind of error.
class PortSemantic : public po::typed_value<std::uint16_t> {
 public:
  explicit PortSemantic(std::uint16_t* target) : po::typed_value<std::uint16_t>(target) {}
  void xparse(boost::any& store, const std::vector<std::string>& tokens) const override {
    po::validators::check_first_occurrence(store);
    const std::string& text = po::validators::get_single_string(tokens);
    long long number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 0 || number > 65535) {
      throw po::invalid_option_value(text);
    }
    store = boost::any(static_cast<std::uint16_t>(number));
  }
};
po::value_semantic* PortValue(std::uint16_t* target) { return new PortSemantic(target); }

}  // namespace

CommandLine::CommandLine() : description_("Allowed options", 80, 40) {
#define CAMPROBE_SEMANTIC_SWITCH(Name) SwitchValue()
#define CAMPROBE_SEMANTIC_TOKEN(Name) TokenValue()
#define CAMPROBE_SEMANTIC_TEXT(Name) BoundValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_PORT(Name) PortValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_BOOL(Name) BoundValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_REQUIRED_TEXT(Name) RequiredValue(&settings_.Name)
#define CAMPROBE_OPTION(Name, Kind, Help) \
  description_.add(boost::make_shared<po::option_description>(#Name, CAMPROBE_SEMANTIC_##Kind(Name), Help));
#define CAMPROBE_COMMAND(Name, Kind, Help) CAMPROBE_OPTION(Name, Kind, Help)
#include "camprobe/options.def"
#undef CAMPROBE_SEMANTIC_SWITCH
#undef CAMPROBE_SEMANTIC_TOKEN
#undef CAMPROBE_SEMANTIC_TEXT
#undef CAMPROBE_SEMANTIC_PORT
#undef CAMPROBE_SEMANTIC_BOOL
#undef CAMPROBE_SEMANTIC_REQUIRED_TEXT
}

std::optional<int> CommandLine::Parse(int argc, char* argv[]) {
  try {
    const po::parsed_options parsed = po::parse_command_line(argc, argv, description_);
    utility::WipeOptionValues(argc, argv, parsed, {"password", "proxypassword"});
    po::store(parsed, map_);
    if (Has("help")) {
      PrintDescription();
      return static_cast<int>(ExitCode::kSuccess);
    }
    // Only now: a run with the help switch needs no address.
    po::notify(map_);
  } catch (const po::error& e) {
    return Exit(ExitCode::kCommandLine, e.what());
  }
  return std::nullopt;
}

std::variant<sock::ProxyParams, int> CommandLine::Proxy() const {
  const auto type = sock::ParseProxyType(settings_.proxytype);
  if (!type) return Exit(ExitCode::kInvalidProxyType);
  sock::ProxyParams proxy(*type, settings_.proxyhostname, settings_.proxyport, settings_.proxyremotedns,
                          settings_.proxyusername, settings_.proxypassword);
  if (!proxy.IsValid()) return Exit(ExitCode::kInvalidProxyParameters);
  return proxy;
}

void CommandLine::PrintDescription() const { std::cout << description_ << std::endl; }

std::string CommandLine::Token(const char* name) const {
  const auto found = map_.find(name);
  return found == map_.end() ? std::string() : found->second.as<std::string>();
}

std::optional<bool> CommandLine::Flag(const char* name) const {
  const auto found = map_.find(name);
  if (found == map_.end()) return std::nullopt;
  return found->second.as<bool>();
}

}  // namespace camprobe
