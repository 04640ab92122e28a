#pragma once
// camprobe's command line: the exit codes, the options with their bound values, parsing, and the
// proxy settings built from them; and how a run writes its lines and ends. Everything here runs on the
// main thread. Lines go to standard output; standard error gets only what standard output did not take.
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include <boost/program_options.hpp>

#include "sock/proxy_params.hpp"

namespace camprobe {

enum class ExitCode : int {
#define CAMPROBE_EXIT(Name, Text) k##Name,
#include "camprobe/exit_codes.def"
};

inline constexpr std::string_view kExitTexts[] = {
#define CAMPROBE_EXIT(Name, Text) Text,
#include "camprobe/exit_codes.def"
};
static_assert(std::size(kExitTexts) == 25, "camprobe ends with the codes 0 to 24");
static_assert(static_cast<int>(ExitCode::kInvalidCommand) == 23);
static_assert(static_cast<int>(ExitCode::kWriteFailed) == 24);

// Thrown by PrintLine when standard output did not take the line: the run ends with kWriteFailed.
class OutputFailed : public std::runtime_error {
 public:
  OutputFailed() : std::runtime_error("Failed to write the output") {}
};

// Writes `text` and a line end to standard output and flushes. Throws OutputFailed when standard
// output does not take them (its reader has gone, the disk is full), and what an allocation throws.
void PrintLine(std::string_view text);
// Prints the code's fixed line (Text in exit_codes.def) and returns the code as the process's exit
// status. Codes without a fixed line print nothing.
int Exit(ExitCode code) noexcept;
// Prints `text` (an error text or a message of another part) and returns the code. A line that
// standard output does not take goes to standard error instead, with the same code.
int Exit(ExitCode code, std::string_view text) noexcept;

// A step of a run: the code it ends with when it cannot finish, and the line that names it.
struct Step {
  ExitCode code;
  std::string_view line;
};

// Ends the run at `step` for a failure that is no answer of the camera (no memory, no thread):
// prints "LINE: REASON" and returns the step's code. Without memory for that text it is composed in a
// fixed buffer, cut to 511 bytes.
int Fail(const Step& step, std::string_view reason) noexcept;

// Runs `body` (which returns an exit code) and ends the run with `step` as it is when `body` throws:
// OutputFailed ends it with "Failed to write the output" on standard error and kWriteFailed, anything
// else with Fail and the exception's text. `step` is read after the throw, so `body` may move it on.
template <class Body>
int Guarded(const Step& step, Body&& body) noexcept {
  try {
    return body();
  } catch (const OutputFailed&) {
    return Exit(ExitCode::kWriteFailed);
  } catch (const std::exception& e) {
    return Fail(step, e.what());
  } catch (...) {
    return Fail(step, "unknown exception");
  }
}

// The values the options fill, with their values before parsing.
struct Settings {
#define CAMPROBE_MEMBER_SWITCH(Name)
#define CAMPROBE_MEMBER_TOKEN(Name)
#define CAMPROBE_MEMBER_TEXT(Name) std::string Name;
#define CAMPROBE_MEMBER_REQUIRED_TEXT(Name) std::string Name;
#define CAMPROBE_MEMBER_PORT(Name) std::uint16_t Name = 0;
#define CAMPROBE_MEMBER_BOOL(Name) bool Name = false;
#define CAMPROBE_OPTION(Name, Kind, Help) CAMPROBE_MEMBER_##Kind(Name)
#include "camprobe/options.def"
#undef CAMPROBE_MEMBER_SWITCH
#undef CAMPROBE_MEMBER_TOKEN
#undef CAMPROBE_MEMBER_TEXT
#undef CAMPROBE_MEMBER_REQUIRED_TEXT
#undef CAMPROBE_MEMBER_PORT
#undef CAMPROBE_MEMBER_BOOL

  Settings();
};

// The parsed command line. `description` refers to `settings`, so the object stays where it was made.
class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses and stores the arguments. Returns the exit code when the run ends here, after printing its
  // text: 0 for the help switch (the options description), 1 for any error of the option library
  // (its own message, including a missing "address"). Throws what an allocation throws, and
  // OutputFailed when the help text cannot be written. The values of "password" and "proxypassword" are
  // overwritten in `argv`, so that the process list no longer shows them.
  std::optional<int> Parse(int argc, char* argv[]);

  // The proxy settings, or the exit code (2 or 3) after printing its line.
  std::variant<sock::ProxyParams, int> Proxy() const;

  // Prints the options description followed by an empty line (help and empty command tokens); throws
  // as PrintLine does.
  void PrintDescription() const;
  // Ends the run with `code` after printing the options description (an empty command token). A
  // description that standard output does not take goes to standard error instead.
  int ExitWithDescription(ExitCode code) const noexcept;

  // The command option that runs: the first of options.def present, or null when there is none.
  const char* Command() const;

  bool Has(const char* name) const { return map_.count(name) != 0; }
  // The text value of a TOKEN option, "" when it is absent.
  std::string Token(const char* name) const;
  // The value of a BOOL option when the command line carries it.
  std::optional<bool> Flag(const char* name) const;

  const Settings& settings() const { return settings_; }
  const boost::program_options::options_description& description() const { return description_; }

 private:
  Settings settings_;
  boost::program_options::options_description description_;
  boost::program_options::variables_map map_;
};

}  // namespace camprobe
