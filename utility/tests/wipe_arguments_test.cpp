#include "utility/wipe_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/program_options.hpp>

namespace {

namespace po = boost::program_options;

// Parses `args` (after a program name) as the programs do and returns argv after the wipe.
std::vector<std::string> Wiped(const std::vector<std::string>& args) {
  po::options_description description;
  description.add_options()("username", po::value<std::string>())("password", po::value<std::string>())(
      "proxyport", po::value<int>())("proxypassword", po::value<std::string>())("getfiles", "");
  std::vector<std::string> storage = {"program"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& text : storage) argv.push_back(text.data());
  const int argc = static_cast<int>(argv.size());
  const po::parsed_options parsed = po::parse_command_line(argc, argv.data(), description);
  utility::WipeOptionValues(argc, argv.data(), parsed, {"password", "proxypassword"});
  return std::vector<std::string>(argv.begin() + 1, argv.end());
}

TEST(WipeOptionValues, EverySpellingTheParserAccepts) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> wiped;
  };
  const Case cases[] = {
      {{"--password", "s3cret", "--getfiles"}, {"--password", "******", "--getfiles"}},
      {{"--password=s3cret"}, {"--password=******"}},
      {{"--pass", "s3cret"}, {"--pass", "******"}},
      {{"--proxypa=pp", "--proxyport", "8"}, {"--proxypa=**", "--proxyport", "8"}},
      // By position, not by value: a user name that equals the password stays, and so does an empty value.
      {{"--username", "same", "--password", "same"}, {"--username", "same", "--password", "****"}},
      {{"--password", "", "--proxypassword", "x"}, {"--password", "", "--proxypassword", "*"}},
      // A value that looks like an option, and the same text after the options' end.
      {{"--password", "--getfiles", "--", "--getfiles"}, {"--password", "**********", "--", "--getfiles"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wiped(c.args), c.wiped) << c.args.front() << " " << c.args.back();
  }
}

}  // namespace
