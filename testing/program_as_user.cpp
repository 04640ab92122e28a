#include "testing/program_as_user.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "testing/program_run.hpp"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

bool InSystemFolder(const std::string& path) {
  for (const char* folder : {"/lib/", "/lib64/", "/usr/"}) {
    if (path.rfind(folder, 0) == 0) return true;
  }
  return false;
}

// The shared libraries outside the system's folders that `file` links, as ldd finds them; "" or a reason.
std::string LinkedLibraries(const std::string& file, std::set<std::string>& libraries) {
  const ProgramRun run = RunProgram({"/usr/bin/ldd", file});
  if (run.exitCode != 0) return "ldd " + file + " failed: " + run.err;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // "\tlibname.so => /path/libname.so (0x...)", or "=> not found"
    std::istringstream words(line);
    std::string name, arrow, path;
    if (!(words >> name >> arrow >> path) || arrow != "=>") continue;
    if (path == "not") return file + " links " + name + ", which is not found";
    if (!path.empty() && path[0] == '/' && !InSystemFolder(path)) libraries.insert(path);
  }
  return "";
}

// "" when every user may pass through each folder from `dir` up to the root, else the reason.
std::string OpenToEveryone(const fs::path& dir) {
  for (fs::path at = dir; !at.empty(); at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) != 0) return "cannot stat " + at.string();
    if ((status.st_mode & S_IXOTH) == 0) {
      return "other users cannot enter " + at.string() + " (a temporary folder is made in TMPDIR)";
    }
    if (at == at.parent_path()) break;
  }
  return "";
}

}  // namespace

ProgramAsUser::ProgramAsUser(const std::string& program, const std::vector<std::string>& loaded, const std::string& dir)
    : dir_(dir), program_((fs::path(dir) / fs::path(program).filename()).string()) {
  std::error_code error;
  fs::permissions(dir,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  error);
  if (error) {
    error_ = "cannot open " + dir + " to every user: " + error.message();
    return;
  }
  error_ = OpenToEveryone(dir);
  if (!error_.empty()) return;
  std::set<std::string> files = {program};
  files.insert(loaded.begin(), loaded.end());
  std::set<std::string> libraries;
  for (const std::string& file : files) {
    error_ = LinkedLibraries(file, libraries);
    if (!error_.empty()) return;
  }
  files.insert(libraries.begin(), libraries.end());
  for (const std::string& file : files) {
    const fs::path copy = fs::path(dir) / fs::path(file).filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
    if (!error)
      fs::permissions(copy,
                      fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                          fs::perms::group_exec,
                      error);
    if (error) {
      error_ = "cannot copy " + file + " to " + copy.string() + ": " + error.message();
      return;
    }
  }
}

std::vector<std::string> ProgramAsUser::Command() const {
  // The copies' own search path names the build tree, which the user may not reach: the folder of the
  // copies comes first.
  return {kSetpriv,       "--reuid=65534",           "--regid=65534", "--clear-groups",
          "/usr/bin/env", "LD_LIBRARY_PATH=" + dir_, program_};
}

}  // namespace testing_support
