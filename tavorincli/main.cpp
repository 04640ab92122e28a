// tavorincli: runs one command against a Tavorin server and prints its outcome.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <boost/program_options.hpp>

#include "sock/proxy_params.hpp"
#include "tavorincli/chain.hpp"
#include "utility/wipe.hpp"
#include "utility/wipe_arguments.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace po = boost::program_options;

namespace {

// Everything before the run, and the run; throws what setting it up throws.
int Main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  std::uint16_t port = 9854;
  std::string proxytype = sock::ProxyTypeToString(sock::PROXYTYPE_NONE);
  std::string proxyhostname;
  std::uint16_t proxyport = 0;
  bool proxyremotedns = false;
  std::string proxyusername;
  std::string proxypassword;
  cli::ChainParameters parameters;
  auto credentials = std::make_shared<cli::Credentials>("admin", "kumquats");
  std::string cafile;

  // The built-in defaults of the connection options and of the file's chunk size and automount flag are
  // shown by --help (default_value).
  po::options_description description("Allowed options");
  po::options_description_easy_init add = description.add_options();
  add("help", "Help message");
  add("address", po::value<std::string>(&address)->default_value(address), "Hostname of the Tavorin server");
  add("port", po::value<std::uint16_t>(&port)->default_value(port), "Port of the Tavorin server");
  add("proxytype", po::value<std::string>(&proxytype), "Proxy type to use(default is \"none\", \"socks5\")");
  add("proxyhostname", po::value<std::string>(&proxyhostname), "Hostname of proxy");
  add("proxyport", po::value<std::uint16_t>(&proxyport), "Port of proxy");
  add("proxyremotedns", po::value<bool>(&proxyremotedns), "Whether remote dns is required by the proxy");
  add("proxyusername", po::value<std::string>(&proxyusername), "Proxy username");
  add("proxypassword", po::value<std::string>(&proxypassword), "Proxy password");
  add("username", po::value<std::string>(&credentials->username)->default_value(credentials->username),
      "Username to use");
  add("password", po::value<std::string>(&credentials->password)->default_value(credentials->password),
      "Password to use");
  add("mountpoint", po::value<std::string>(&parameters.mountPoint), "Mount point");
  add("path", po::value<std::string>(&parameters.path), "Path");
  add("filldisk", po::value<bool>(&parameters.fillDisk), "Fill disk");
  add("numchunks", po::value<std::uint64_t>(&parameters.numChunks), "Number of chunks");
  add("chunksize", po::value<std::uint64_t>(&parameters.chunkSize)->default_value(parameters.chunkSize),
      "Size of each chunk");
  add("automount",
      po::value<bool>(&parameters.automount)
          ->default_value(parameters.automount, parameters.automount ? "true" : "false"),
      "Automount disk");
  add("addfile", "Add file");
  add("getfiles", "Get files");
  add("getrecordings", "Get recordings");
  add("cafile", po::value<std::string>(&cafile), "PEM file of the CA (or server) certificates to trust");
  add("insecure", "Do not verify the server's certificate (unsafe)");

  po::variables_map vm;
  try {
    const po::parsed_options parsed = po::parse_command_line(argc, argv, description);
    utility::WipeOptionValues(argc, argv, parsed, {"password", "proxypassword"});
    po::store(parsed, vm);
    if (vm.count("help")) {
      std::cout << description << std::endl;
      return cli::kExitSuccess;
    }
    po::notify(vm);
    // The parsed copy of the password would live as long as the program: only the chain's copy stays.
    if (auto it = vm.find("password"); it != vm.end()) {
      if (auto* text = boost::any_cast<std::string>(&it->second.value())) utility::WipeText(*text);
    }
  } catch (const po::error& e) {
    std::cout << e.what() << std::endl;
    return cli::kExitUsage;
  }

  if (vm.count("addfile")) {
    if (!vm.count("path")) {
      std::cout << "addfile requires path" << std::endl;
      return cli::kExitInvalidOption;
    }
    if (!vm.count("filldisk") && !vm.count("numchunks")) {
      std::cout << "addfile requires filldisk or numchunks" << std::endl;
      return cli::kExitMissingOption;
    }
    parameters.command = cli::kAddFile;
  } else if (vm.count("getfiles")) {
    parameters.command = cli::kGetFiles;
  } else if (vm.count("getrecordings")) {
    parameters.command = cli::kGetRecordings;
  } else {
    std::cout << "Invalid command" << std::endl;
    return cli::kExitUsage;
  }

  const auto type = sock::ParseProxyType(proxytype);
  if (!type) {
    std::cout << "Invalid proxy type" << std::endl;
    return cli::kExitInvalidOption;
  }
  const sock::ProxyParams proxy(*type, proxyhostname, proxyport, proxyremotedns, proxyusername, proxypassword);
  if (!proxy.IsValid()) {
    std::cout << "Invalid proxy parameters" << std::endl;
    return cli::kExitMissingOption;
  }

  cli::RunSettings settings;
  settings.proxy = proxy;
  settings.host = address;
  settings.port = port;
  settings.parameters = parameters;
  settings.tls.verify = vm.count("insecure") == 0;
  settings.tls.trustFile = cafile;
  return cli::RunCommand(settings, credentials, std::cout, std::cerr);
}

// Ends the process with `code` once the output is flushed. The destructors of statics and thread-locals
// and the exit handlers are left out: ours hold nothing that must outlive the run, and a library's that
// throws or fails there would turn the code of the line already printed into an abort.
[[noreturn]] void Leave(int code) noexcept {
  std::fflush(stdout);  // std::cout and std::cerr write through C's streams
  std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // the exit handler that would have done it does not run
#endif
  std::_Exit(code);
}

int RunMain(int argc, char** argv) noexcept {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    return cli::FailedToStart(std::cout, std::cerr, e.what());
  } catch (...) {
    return cli::FailedToStart(std::cout, std::cerr, "unknown exception");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away makes a write fail, which ends the run with its message, instead of killing
  // the program.
  std::signal(SIGPIPE, SIG_IGN);
  cli::ExitWithTheLastLineOnTerminate();
  Leave(RunMain(argc, argv));
}
