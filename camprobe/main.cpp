// camprobe: runs one command against one ONVIF camera and ends with an exit code that tells where a
// run failed (camprobe/exit_codes.def).
#include <variant>

#include "camprobe/command_line.hpp"
#include "camprobe/run.hpp"

int main(int argc, char** argv) {
  camprobe::CommandLine command_line;
  if (const auto code = command_line.Parse(argc, argv)) return *code;
  const auto proxy = command_line.Proxy();
  if (const int* code = std::get_if<int>(&proxy)) return *code;
  return camprobe::Run(command_line, std::get<sock::ProxyParams>(proxy));
}
