// camprobe: runs one command against one ONVIF camera and ends with an exit code that tells where a
// run failed (camprobe/exit_codes.def).
#include <csignal>

#include "camprobe/run.hpp"

int main(int argc, char** argv) {
  // A reader that went away makes a write fail, which ends the run with its code, instead of killing
  // the program.
  std::signal(SIGPIPE, SIG_IGN);
  return camprobe::Main(argc, argv);
}
