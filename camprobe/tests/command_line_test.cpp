// camprobe's command line in-process: parsing with the option library's messages, the help switch,
// the proxy checks and the values the commands read, each with the exit code it ends with.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "camprobe/command_line.hpp"
#include "testing/capture_stdout.hpp"

namespace {

// Parse leaves code unset when it lets the run go on and the proxy settings pass too; out holds
// everything the parse and the proxy check printed to standard output, so a case can check the
// exact message as well as the code.
struct Outcome {
  std::optional<int> code;  // unset: the run goes on to the ONVIF start-up
  std::string out;
};

// Parses `args` (without the program name) and checks the proxy settings as main does.
Outcome Parse(const std::vector<std::string>& args, camprobe::CommandLine& command_line) {
  // The parser expects the program name as argv[0], so the cases list only what a user would type
  // after it.
  std::vector<std::string> texts = {"camprobe"};
  texts.insert(texts.end(), args.begin(), args.end());
  // argv points into the strings of texts, so texts must stay alive and unchanged until Parse
  // returns.
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  // Captured from here on, so the messages of both the parse and the proxy check end up in out.
  testing_support::CaptureStdout capture;
  Outcome outcome;
  // An engaged result ends the run at once: 0 after the help text, 1 for anything the option
  // library rejects.
  outcome.code = command_line.Parse(static_cast<int>(argv.size()), argv.data());
  // As in Main, the proxy check runs only when parsing let the run go on, so "--help" with a bad
  // proxy type still ends with 0.
  if (!outcome.code) {
    const auto proxy = command_line.Proxy();
    // An int alternative is the proxy check's exit code: 2 for a type it does not know, 3 for
    // parameters that do not fit the type.
    if (const int* code = std::get_if<int>(&proxy)) outcome.code = *code;
  }
  outcome.out = capture.Text();
  return outcome;
}

// For the cases that need only the outcome and not the parsed values.
Outcome Parse(const std::vector<std::string>& args) {
  camprobe::CommandLine command_line;
  return Parse(args, command_line);
}

// The expected output of every help case comes from the same description the program prints, so
// the table never spells out the layout.
std::string Help() {
  camprobe::CommandLine command_line;
  testing_support::CaptureStdout capture;
  command_line.PrintDescription();
  return capture.Text();
}

TEST(CamprobeCommandLine, ExitCodesOfTheCommandLine) {
  const std::string help = Help();
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string out;
  };
  // Help wins over a bad proxy type but not over an unknown option, because the parser rejects
  // that one first. Port values the parser cannot take (65536, "-1", "ten") end with 1 before the
  // proxy check runs. An unknown type ends with 2, even in abbreviated or mixed-case spelling. A
  // known type whose host name or port is missing or 0 ends with 3. With type "none", a port of 0
  // passes, and "SOCKS5" and "HTTP" in capitals are types the check accepts.
  const Case cases[] = {
      {{"--help"}, 0, help},
      {{"--help", "--address", "cam", "--GetProfiles", "--proxytype", "socks4"}, 0, help},
      {{"--help", "--bogus"}, 1, "unrecognised option '--bogus'\n"},
      {{}, 1, "the option '--address' is required but missing\n"},
      {{"--GetProfiles"}, 1, "the option '--address' is required but missing\n"},
      {{"--address", "cam", "--bogus"}, 1, "unrecognised option '--bogus'\n"},
      {{"--address", "cam", "--proxyport", "65536"}, 1, "the argument ('65536') for option '--proxyport' is invalid\n"},
      {{"--address", "cam", "--proxyport", "ten"}, 1, "the argument ('ten') for option '--proxyport' is invalid\n"},
      {{"--address", "cam", "--proxyport", "-1"}, 1, "the argument ('-1') for option '--proxyport' is invalid\n"},
      {{"--address", "cam", "--proxyport", "-65535"},
       1,
       "the argument ('-65535') for option '--proxyport' is invalid\n"},
      {{"--address", "cam", "--proxyremotedns"}, 1, "the required argument for option '--proxyremotedns' is missing\n"},
      {{"--address", "cam", "--ipv4dhcpenabled", "maybe"},
       1,
       "the argument ('maybe') for option '--ipv4dhcpenabled' is invalid. Valid choices are 'on|off', 'yes|no', "
       "'1|0' and 'true|false'\n"},
      {{"--address", "cam", "--GetVideoSourceConfiguration"},
       1,
       "the required argument for option '--GetVideoSourceConfiguration' is missing\n"},
      {{"--address", "cam", "--address", "cam"}, 1, "option '--address' cannot be specified more than once\n"},
      {{"--address", "cam", "--proxy", "x"},
       1,
       "option '--proxy' is ambiguous and matches '--proxyhostname', '--proxypassword', '--proxyport', "
       "'--proxyremotedns', '--proxytype', and '--proxyusername'\n"},
      {{"--address", "cam", "--proxytype", "socks4"}, 2, "Invalid proxy type\n"},
      {{"--addr", "cam", "--proxyt=Socks4"}, 2, "Invalid proxy type\n"},  // abbreviations are accepted
      {{"--address", "cam", "--proxytype", "http"}, 3, "Invalid proxy parameters\n"},
      {{"--address", "cam", "--proxytype", "SOCKS5", "--proxyhostname", "127.0.0.1"}, 3, "Invalid proxy parameters\n"},
      {{"--address", "cam", "--proxytype", "socks5", "--proxyhostname", "h", "--proxyport", "0"},
       3,
       "Invalid proxy parameters\n"},
      {{"--address", "cam", "--proxytype", "HTTP", "--proxyport", "3128"}, 3, "Invalid proxy parameters\n"},
      {{"--address", "cam"}, std::nullopt, ""},
      {{"--address", "cam", "--proxytype", "none", "--proxyhostname", "h", "--proxyport", "0"}, std::nullopt, ""},
      {{"--address", "cam", "--proxytype", "HTTP", "--proxyhostname", "h", "--proxyport", "3128"}, std::nullopt, ""},
  };
  // The joined arguments label any failure with the case that produced it.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Outcome outcome = Parse(c.args);
    // Both sides are optionals, so std::nullopt here means the case expects the run to go on to
    // the ONVIF start-up.
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.out, c.out);
  }
}

TEST(CamprobeCommandLine, HelpListsTheOptionsInOrderWithoutDefaults) {
  const std::string help = Help();
  // rfind with a start position of 0 finds only a match at the very beginning, so this checks that
  // the text starts with the heading.
  ASSERT_EQ(help.rfind("Allowed options:\n", 0), 0u) << help;
  // The last two characters must be line feeds: the final option's line ends, then comes one empty
  // line.
  EXPECT_EQ(help.substr(help.size() - 2), "\n\n");
  const char* const names[] = {"--help",
                               "--address",
                               "--proxytype",
                               "--proxyhostname",
                               "--proxyport",
                               "--proxyremotedns",
                               "--proxyusername",
                               "--proxypassword",
                               "--username",
                               "--password",
                               "--GetNetworkInterfaces",
                               "--GetProfiles",
                               "--GetSystemDateAndTime",
                               "--GetVideoSources",
                               "--GetVideoSourceConfiguration",
                               "--SetNetworkInterfaces",
                               "--PullMessages",
                               "--ipv4dhcpenabled",
                               "--SystemReboot"};
  // Each search starts at the previous name's position, so a name that appears only before the one
  // listed ahead of it is not found. The two spaces before and the one after make each search
  // match a whole option name at the start of a help line.
  std::size_t at = 0;
  for (const char* name : names) {
    const auto found = help.find(std::string("  ") + name + " ", at);
    ASSERT_NE(found, std::string::npos) << name << " out of order in\n" << help;
    at = found;
  }
  // The formatter wraps this one after "none", (the text is longer than its column).
  EXPECT_NE(help.find("Proxy type to use(default is \"none\","), std::string::npos);
  EXPECT_NE(help.find(" \"socks5\")\n"), std::string::npos);
  EXPECT_NE(help.find("Whether remote dns is required by the proxy"), std::string::npos);
  // The first "default" in the whole text must be the one inside "default is", so no earlier line
  // carries a default of its own.
  EXPECT_EQ(help.find("default"), help.find("default is"));
  // An option that takes a value shows "arg" after its name.
  EXPECT_NE(help.find("  --address arg "), std::string::npos);
  EXPECT_NE(help.find("  --PullMessages "), std::string::npos);
}

TEST(CamprobeCommandLine, ValuesTheCommandsRead) {
  camprobe::CommandLine command_line;
  // This covers the "=" spelling, an explicitly empty password, and "yes" for a boolean option,
  // all on one command line that must parse with no exit code.
  ASSERT_EQ(Parse({"--address",
                   "cam:8080",
                   "--proxytype",
                   "socks5",
                   "--proxyhostname",
                   "p",
                   "--proxyport",
                   "1080",
                   "--proxyremotedns",
                   "yes",
                   "--proxyusername",
                   "pu",
                   "--proxypassword",
                   "pp",
                   "--username",
                   "u",
                   "--password",
                   "",
                   "--SetNetworkInterfaces",
                   "eth0",
                   "--ipv4dhcpenabled=off",
                   "--GetProfiles"},
                  command_line)
                .code,
            std::nullopt);
  const auto& settings = command_line.settings();
  EXPECT_EQ(settings.address, "cam:8080");
  EXPECT_EQ(settings.username, "u");
  EXPECT_EQ(settings.password, "");
  const auto proxy = command_line.Proxy();
  ASSERT_TRUE(std::holds_alternative<sock::ProxyParams>(proxy));
  // The lower-case type text becomes PROXYTYPE_SOCKS5, and "yes" for remote DNS becomes true.
  EXPECT_EQ(std::get<sock::ProxyParams>(proxy), sock::ProxyParams(sock::PROXYTYPE_SOCKS5, "p", 1080, true, "pu", "pp"));
  // Has reports only the options that were given. Token gives an empty string for an option that
  // is absent.
  EXPECT_TRUE(command_line.Has("GetProfiles"));
  EXPECT_FALSE(command_line.Has("GetVideoSources"));
  EXPECT_EQ(command_line.Token("SetNetworkInterfaces"), "eth0");
  EXPECT_EQ(command_line.Token("GetVideoSourceConfiguration"), "");
  EXPECT_EQ(command_line.Flag("ipv4dhcpenabled"), false);
  EXPECT_EQ(command_line.Flag("proxyremotedns"), true);

  // A fresh object, so nothing carries over from the first parse.
  camprobe::CommandLine bare;
  ASSERT_EQ(Parse({"--address", "cam", "--ipv4dhcpenabled", ""}, bare).code, std::nullopt);
  EXPECT_EQ(bare.Flag("ipv4dhcpenabled"), true);  // an empty value reads as true
  // Without --proxytype the settings read "none", which passes the proxy check with no other proxy
  // option.
  EXPECT_EQ(bare.settings().proxytype, "none");
  EXPECT_EQ(bare.settings().username, "");  // no built-in user name or password
}

}  // namespace
