// tavorinshell-host: loads libtavorinshell.so, hands it files as the shell would and prints its page.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "shellext/host/shell_host.hpp"
#include "shellext/platform/registry.hpp"

namespace {

enum Exit {
  kOk = 0,
  kUsage = 1,
  kNotLoaded = 2,
  kRegistration = 3,
  kNoPage = 4,
  kTimedOut = 5,
  kOutputFailed = 6,
  kOutOfMemory = 7,
};

constexpr const char* kUsageText =
    "usage: tavorinshell-host [--library PATH] [--registry FILE] [--register | --unregister]\n"
    "                         [--close-early] [--timeout SECONDS] [FILE...]\n"
    "  Loads the shell extension, selects FILE... as the shell would and prints its property page:\n"
    "  \"status: \" and the status text, then the tree, one item per line, two spaces per level.\n"
    "  --library PATH   the extension (default: libtavorinshell.so beside this program, else the\n"
    "                   one in the installed library folder)\n"
    "  --registry FILE  registry kept in FILE between runs (default: a fresh one in memory)\n"
    "  --register, --unregister  run DllRegisterServer or DllUnregisterServer first\n"
    "  --close-early    close the page before the files have been read\n"
    "  --timeout SECONDS  longest wait for the page (default 60)\n";

// In the build tree the extension sits beside the program; once installed it sits in the library
// folder, which the program's run path names, so the bare name finds it there.
std::string DefaultLibrary() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "libtavorinshell.so";
  const auto beside = self.parent_path() / "libtavorinshell.so";
  return std::filesystem::exists(beside, ec) ? beside.string() : "libtavorinshell.so";
}

// Whether what was written to standard output reached it; a run whose output is lost ends with
// kOutputFailed and says so on standard error, since a lost page or result line is no success.
bool Written() {
  std::cout.flush();
  if (std::cout) return true;
  std::cerr << "tavorinshell-host: Failed to write the output\n";
  return false;
}

const char* StoreFailure(platform::registry::StoreResult result) {
  return result == platform::registry::StoreResult::kOutOfMemory ? ": out of memory\n" : "\n";
}

int Run(int argc, char** argv) {
  std::string library = DefaultLibrary();
  std::string registry_file;
  bool do_register = false;
  bool do_unregister = false;
  shellhost::ShowOptions options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsageText;
      return Written() ? kOk : kOutputFailed;
    } else if (arg == "--library" && has_value) {
      library = argv[++i];
    } else if (arg == "--registry" && has_value) {
      registry_file = argv[++i];
    } else if (arg == "--register") {
      do_register = true;
    } else if (arg == "--unregister") {
      do_unregister = true;
    } else if (arg == "--close-early") {
      options.close_early = true;
    } else if (arg == "--timeout" && has_value) {
      char* end = nullptr;
      const long seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds <= 0 || seconds > 86400) {
        std::cerr << "tavorinshell-host: invalid --timeout " << argv[i] << "\n";
        return kUsage;
      }
      options.timeout = std::chrono::seconds(seconds);
    } else if (arg == "--") {
      files.insert(files.end(), argv + i + 1, argv + argc);
      break;
    } else if (arg.rfind("--", 0) == 0) {
      std::cerr << "tavorinshell-host: unknown or incomplete option " << arg << "\n" << kUsageText;
      return kUsage;
    } else {
      files.push_back(arg);
    }
  }
  if ((do_register && do_unregister) || (!do_register && !do_unregister && files.empty())) {
    std::cerr << kUsageText;
    return kUsage;
  }
  // A registration's load, change and save of the registry file is one step for other hosts.
  std::optional<platform::registry::StoreLock> store_lock;
  if (!registry_file.empty() && (do_register || do_unregister)) store_lock.emplace(registry_file);
  if (!registry_file.empty()) {
    const auto loaded = platform::registry::Load(registry_file);
    if (loaded != platform::registry::StoreResult::kDone) {
      std::cerr << "tavorinshell-host: cannot read the registry file " << registry_file << StoreFailure(loaded);
      return loaded == platform::registry::StoreResult::kOutOfMemory ? kOutOfMemory : kUsage;
    }
    // A registry file that cannot be locked cannot be written safely either.
    if (store_lock && !store_lock->Held()) platform::registry::DenyMachineWrites(true);
  }

  shellhost::Extension extension(library);
  if (!extension.Loaded()) {
    std::cerr << "tavorinshell-host: " << extension.Error() << "\n";
    return kNotLoaded;
  }
  if (do_register || do_unregister) {
    const platform::HRESULT hr = do_register ? extension.DllRegisterServer() : extension.DllUnregisterServer();
    std::cout << (do_register ? "DllRegisterServer: " : "DllUnregisterServer: ") << shellhost::HresultText(hr)
              << std::endl;
    if (!Written()) return kOutputFailed;
    if (platform::FAILED(hr)) return kRegistration;
    if (!registry_file.empty()) {
      const auto saved = platform::registry::Save(registry_file);
      if (saved != platform::registry::StoreResult::kDone) {
        std::cerr << "tavorinshell-host: cannot write the registry file " << registry_file << StoreFailure(saved);
        return saved == platform::registry::StoreResult::kOutOfMemory ? kOutOfMemory : kRegistration;
      }
    }
    store_lock.reset();
  }
  if (files.empty()) return kOk;

  const shellhost::PageView page = shellhost::ShowPage(extension, files, options);
  if (page.pages == 0) {
    std::cout << "no page: DllGetClassObject " << shellhost::HresultText(page.get_class_object) << ", Initialize "
              << shellhost::HresultText(page.initialize) << ", AddPages " << shellhost::HresultText(page.add_pages)
              << std::endl;
    return Written() ? kNoPage : kOutputFailed;
  }
  // A dialog that could not be created (no memory for it), or a page that could set neither its status
  // text nor its tree, shows nothing: that is no page, not an empty one and not a time-out.
  if (!page.dialog || (page.status.empty() && page.tree.empty())) {
    std::fputs("tavorinshell-host: the page could not be shown\n", stderr);
    return kNoPage;
  }
  std::cout << "status: " << page.status << "\n";
  for (const std::string& line : page.tree) std::cout << line << "\n";
  if (!Written()) return kOutputFailed;
  if (!options.close_early && !page.filled) {
    std::cerr << "tavorinshell-host: the page did not finish reading within the time-out\n";
    return kTimedOut;
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Output whose reader has gone fails its writes (and ends the run with kOutputFailed) instead of
  // ending the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  // Nothing thrown leaves the program: running out of memory anywhere in the host is an exit code and a
  // line, written without allocating.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("tavorinshell-host: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fputs("tavorinshell-host: ", stderr);
    std::fputs(failure.what(), stderr);
    std::fputs("\n", stderr);
  } catch (...) {
    std::fputs("tavorinshell-host: unexpected failure\n", stderr);
  }
  return kOutOfMemory;
}
