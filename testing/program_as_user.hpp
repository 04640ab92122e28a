#pragma once
// A program of the build tree run by an unprivileged user, for tests run by root in which file modes must
// count. That user may not be able to reach the build tree (a clone in a folder only root may enter), so
// the program runs as a copy in a folder any user can read. Make and use it on one thread.
#include <string>
#include <vector>

namespace testing_support {

class ProgramAsUser {
 public:
  // Copies `program`, the libraries in `loaded` (those it loads itself) and the shared libraries outside
  // the system's folders that these link into `dir`, which it opens to every user. Error() says what failed.
  ProgramAsUser(const std::string& program, const std::vector<std::string>& loaded, const std::string& dir);

  const std::string& Error() const { return error_; }
  // The command line that starts the copy as the user nobody (65534), the program's arguments to follow:
  // setpriv, then the copy with its libraries found in the folder first.
  std::vector<std::string> Command() const;

  static constexpr const char* kSetpriv = "/usr/bin/setpriv";

 private:
  std::string dir_;
  std::string program_;  // the copy
  std::string error_;
};

}  // namespace testing_support
