// Runs flatc once per body (a few at a time) in a temporary directory that includes every schema file.
#include "testing/flatc_bodies.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <boost/endian/conversion.hpp>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Built by appending: for "'" + std::string (an insert at the front) g++ 12 at -O3 reports a false
// -Wrestrict inside its own basic_string code, a known fault of that compiler.
std::string Quote(const fs::path& p) {
  std::string quoted = "'";
  quoted += p.native();
  quoted += '\'';
  return quoted;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tavorin-flatc-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// How many flatc processes run at once.
constexpr std::size_t kParallel = 4;

}  // namespace

std::vector<std::string> FlatcBodies(const std::vector<JsonBody>& bodies, std::string& error) {
  error.clear();
  const TempDir dir;
  if (dir.path().empty()) {
    error = "no temporary directory";
    return {};
  }
  const fs::path client(TAVORIN_CLIENT_DIR);
  // One schema that includes all others, so that any table can be the root.
  {
    std::ofstream all(dir.path() / "all.fbs");
    for (const auto& entry : fs::directory_iterator(client / "schema")) {
      if (entry.path().extension() == ".fbs") all << "include \"schema/" << entry.path().filename().string() << "\";\n";
    }
  }
  std::ofstream script(dir.path() / "run.sh");
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string name = "b" + std::to_string(i);
    std::ofstream(dir.path() / (name + ".json")) << bodies[i].json;
    script << std::string(TAVORIN_FLATC) << " -b -I " << Quote(client) << " -o " << Quote(dir.path())
           << (bodies[i].forceDefaults ? " --force-defaults" : "") << " --root-type tavorin.schema." << bodies[i].table
           << " " << Quote(dir.path() / "all.fbs") << " " << Quote(dir.path() / (name + ".json")) << " > "
           << Quote(dir.path() / (name + ".log")) << " 2>&1 &\n";
    if (i % kParallel == kParallel - 1) script << "wait\n";
  }
  script << "wait\n";
  script.close();
  const std::string command = "sh " + Quote(dir.path() / "run.sh");
  if (std::system(command.c_str()) != 0) {
    error = "flatc could not be run";
    return {};
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string name = "b" + std::to_string(i);
    if (!fs::exists(dir.path() / (name + ".bin"))) {
      error = "flatc refused " + bodies[i].table + " " + bodies[i].json + ": " + ReadFile(dir.path() / (name + ".log"));
      return {};
    }
    out.push_back(ReadFile(dir.path() / (name + ".bin")));
  }
  return out;
}

std::string FlatcBody(const std::string& table, const std::string& json, std::string& error) {
  auto bodies = FlatcBodies({{table, json}}, error);
  return bodies.empty() ? std::string() : std::move(bodies.front());
}

std::string FrameBody(const std::string& table, const std::string& payload) {
  std::string body(4, '\0');
  boost::endian::store_little_u32(reinterpret_cast<unsigned char*>(body.data()),
                                  static_cast<std::uint32_t>(table.size()));
  return body + table + payload;
}

}  // namespace testing_support
