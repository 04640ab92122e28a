#include "camprobe/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <boost/make_shared.hpp>

#include "utility/wipe_arguments.hpp"

namespace camprobe {

namespace po = boost::program_options;

namespace {

// Writes `text` and a line end to `stream` and flushes; whether the stream took them. A stream that
// failed before is tried again: a line that ends the run is worth the attempt.
bool WriteLine(std::ostream& stream, std::string_view text) noexcept {
  try {
    stream.clear();
    stream << text << std::endl;
    return !stream.fail();
  } catch (...) {
    return false;
  }
}

}  // namespace

void PrintLine(std::string_view text) {
  std::cout << text << std::endl;
  if (std::cout.fail()) throw OutputFailed();
}

int Exit(ExitCode code) noexcept {
  const auto text = kExitTexts[static_cast<int>(code)];
  if (code == ExitCode::kWriteFailed) {
    WriteLine(std::cerr, text);  // nowhere left to tell when this fails too; the exit code still does
  } else if (!text.empty()) {
    Exit(code, text);
  }
  return static_cast<int>(code);
}

int Exit(ExitCode code, std::string_view text) noexcept {
  if (!WriteLine(std::cout, text)) WriteLine(std::cerr, text);
  return static_cast<int>(code);
}

int Fail(const Step& step, std::string_view reason) noexcept {
  std::string text;
  try {
    text.reserve(step.line.size() + 2 + reason.size());
    text.append(step.line).append(": ").append(reason);
  } catch (...) {
    std::array<char, 512> fixed{};
    const int length = std::snprintf(fixed.data(), fixed.size(), "%.*s: %.*s", static_cast<int>(step.line.size()),
                                     step.line.data(), static_cast<int>(reason.size()), reason.data());
    return Exit(step.code, std::string_view(fixed.data(), std::clamp(length, 0, static_cast<int>(fixed.size()) - 1)));
  }
  return Exit(step.code, text);
}

Settings::Settings() : proxytype(sock::ProxyTypeToString(sock::PROXYTYPE_NONE)) {}

namespace {

// A value semantic that tells when it is destroyed, so that AddOption knows whether an option that
// failed to be made took it along.
template <class Semantic>
class Owned : public Semantic {
 public:
  using Semantic::Semantic;
  ~Owned() override {
    if (destroyed != nullptr) *destroyed = true;
  }
  bool* destroyed = nullptr;
};

// The value semantic of each option kind of options.def; none declares a default value, so the help
// lists none.
Owned<po::untyped_value>* SwitchValue() { return new Owned<po::untyped_value>(true); }
Owned<po::typed_value<std::string>>* TokenValue() { return new Owned<po::typed_value<std::string>>(nullptr); }
template <class T>
Owned<po::typed_value<T>>* BoundValue(T* target) {
  return new Owned<po::typed_value<T>>(target);
}
Owned<po::typed_value<std::string>>* RequiredValue(std::string* target) {
  auto* semantic = new Owned<po::typed_value<std::string>>(target);
  semantic->required();
  return semantic;
}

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
Owned<PortSemantic>* PortValue(std::uint16_t* target) { return new Owned<PortSemantic>(target); }

// Adds the option `name` with `semantic`, which it owns from here on. Boost's option copies its help
// text before it takes the semantic, so when making the option fails (no memory), the semantic is
// freed here unless the option already took it along.
template <class Semantic>
void AddOption(po::options_description& description, const char* name, Owned<Semantic>* semantic, const char* help) {
  bool destroyed = false;
  semantic->destroyed = &destroyed;
  boost::shared_ptr<po::option_description> option;
  try {
    option = boost::make_shared<po::option_description>(name, semantic, help);
  } catch (...) {
    if (!destroyed) delete semantic;
    throw;
  }
  semantic->destroyed = nullptr;
  // Boost reads the name through a string stream, which keeps to itself that it had no memory for it:
  // the option would then carry another name, and the command line would name an unknown option.
  if (option->long_name() != name) throw std::bad_alloc();
  description.add(option);
}

}  // namespace

CommandLine::CommandLine() : description_("Allowed options", 80, 40) {
#define CAMPROBE_SEMANTIC_SWITCH(Name) SwitchValue()
#define CAMPROBE_SEMANTIC_TOKEN(Name) TokenValue()
#define CAMPROBE_SEMANTIC_TEXT(Name) BoundValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_PORT(Name) PortValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_BOOL(Name) BoundValue(&settings_.Name)
#define CAMPROBE_SEMANTIC_REQUIRED_TEXT(Name) RequiredValue(&settings_.Name)
#define CAMPROBE_OPTION(Name, Kind, Help) AddOption(description_, #Name, CAMPROBE_SEMANTIC_##Kind(Name), Help);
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

void CommandLine::PrintDescription() const {
  std::cout << description_ << std::endl;
  if (std::cout.fail()) throw OutputFailed();
}

int CommandLine::ExitWithDescription(ExitCode code) const noexcept {
  try {
    std::cout.clear();
    PrintDescription();
  } catch (...) {
    try {
      std::cerr.clear();
      std::cerr << description_ << std::endl;
    } catch (...) {  // nowhere left to tell; the exit code still does
    }
  }
  return static_cast<int>(code);
}

const char* CommandLine::Command() const {
  static constexpr const char* kCommands[] = {
#define CAMPROBE_COMMAND(Name, Kind, Help) #Name,
#include "camprobe/options.def"
  };
  const auto found =
      std::find_if(std::begin(kCommands), std::end(kCommands), [this](const char* name) { return Has(name); });
  return found == std::end(kCommands) ? nullptr : *found;
}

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
