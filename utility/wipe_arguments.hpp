#pragma once
// Secrets given on a command line stay readable by every local user (ps, /proc/PID/cmdline) for as long as
// the program runs, unless the program overwrites them in its own argv once the options are parsed.
// Runs on the main thread, before any other thread can read argv.
#include <initializer_list>
#include <string_view>

#include <boost/program_options/parsers.hpp>

namespace utility {

// Overwrites in `argv` the values that `parsed` (the option library's result for this same `argv`) found
// for the options named in `names` (their full names); the option names themselves stay. Every spelling
// the parser accepted is covered ("--password TEXT", "--password=TEXT", an abbreviation such as "--pass"),
// since the parser keeps the command-line tokens each option came from.
void WipeOptionValues(int argc, char* argv[], const boost::program_options::parsed_options& parsed,
                      std::initializer_list<std::string_view> names);

}  // namespace utility
