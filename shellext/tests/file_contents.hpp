#pragma once
// Whole files read and written by the host's tests, which compare a registry file before and after a run.
#include <fstream>
#include <sstream>
#include <string>

namespace shellext_test {

// The file's bytes, or "<missing>" when it cannot be opened.
inline std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void Put(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

}  // namespace shellext_test
