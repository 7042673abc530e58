// Vellconv: reads Chain.Txt in the current directory and writes Door.Sys beside it, talking
// only to the local screen.
#include "tools/convert/convert.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dirs.h"
#include "platform/pc_colors.h"

namespace fs = std::filesystem;

namespace {

// Only the first 32 lines matter; a Chain.Txt is a few hundred bytes.
constexpr size_t kMaxChainBytes = 1 << 20;

const char* const kEol = "\r\n";

// PC text colours as the terminal's SGR sequences.
std::string Color(int pc) {
  if (pc == 7) return "\x1b[0m";
  std::string s = "\x1b[0;";
  if (pc >= 8) s += "1;";
  s += "3" + std::to_string(PcAnsiColor(pc)) + "m";
  return s;
}

// Every spelling of `name` in dir (boards write CHAIN.TXT, chain.txt or Chain.Txt).
std::vector<fs::path> Spellings(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  FindSpellings(dir, name, &names);
  std::vector<fs::path> found;
  for (const std::string& n : names) found.push_back(fs::path(dir) / n);
  return found;
}

bool ReadChain(const std::string& dir, std::string* bytes) {
  std::vector<fs::path> paths = Spellings(dir, "Chain.Txt");
  // The exact spelling first, then the others in name order.
  fs::path exact = fs::path(dir) / "Chain.Txt";
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) paths.insert(paths.begin(), exact);
  for (const auto& p : paths) {
    if (!fs::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    bytes->assign(kMaxChainBytes, '\0');
    in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    bytes->resize(static_cast<size_t>(in.gcount()));
    return true;
  }
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int VellconvRun(const VellconvEnv& env) {
  std::ostream& out = *env.screen;
  const std::string mark = env.utf8 ? "\xE2\x89\xA1" : "\xF0";  // "≡"
  auto step = [&](const std::string& text) {
    out << Color(4) << mark << " " << Color(9) << text << kEol << Color(7);
  };

  out << "\x1b[2J\x1b[H";

  std::string chain_bytes;
  if (ReadChain(env.dir, &chain_bytes)) {
    step("Reading Chain.Txt");
  } else {
    out << "\a\a\a\a\a" << kEol << mark << " Chain.Txt not found!" << kEol;
    out.flush();
    if (env.pause) env.pause(2500);
  }
  const std::string door_sys = BuildDoorSys(ChainLinesFromBytes(chain_bytes));

  // Replace Door.Sys under whatever spelling it has, so the door never finds two.
  auto fail = [&](const std::string& why) {
    out << Color(12) << mark << " ERROR: Door.Sys cannot be written: " << why << kEol << Color(7);
    out.flush();
    return 1;
  };
  for (const auto& old : Spellings(env.dir, "door.sys")) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(old, ec))) return fail(old.string() + " is a directory");
    if (!fs::remove(old, ec) && ec) return fail(old.string() + ": " + ec.message());
  }
  const std::string path = (fs::path(env.dir) / "Door.Sys").string();
  // "x": never through a file or link that appeared in the meantime.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbx"));
  if (!file) return fail(path + ": " + std::strerror(errno));
  step("Writing Door.Sys");
  bool written = std::fwrite(door_sys.data(), 1, door_sys.size(), file.get()) == door_sys.size();
  written = std::fclose(file.release()) == 0 && written;
  if (!written) {
    int err = errno;
    std::error_code ec;
    fs::remove(path, ec);  // a cut-short Door.Sys would give the door a wrong caller
    return fail(path + ": " + std::strerror(err));
  }

  out << kEol;
  out << Color(4) << mark << " " << Color(3) << "Vellconv" << Color(11) << " v0.6" << kEol;
  out << Color(4) << mark << " " << Color(3) << "Compiled " << Color(15) << ": " << Color(11) << "05/22/93" << kEol;
  out << Color(7);
  out.flush();
  return 0;
}

namespace {

// "≡" as UTF-8 unless the locale names another character set.
bool LocaleIsUtf8() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    if (value == nullptr || *value == '\0') continue;
    std::string s = value;
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (s == "c" || s == "posix") return true;
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return true;
}

}  // namespace

int VellconvMain() {
  VellconvEnv env;
  env.screen = &std::cout;
  env.dir = ".";
  env.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  env.utf8 = LocaleIsUtf8();
  return VellconvRun(env);
}
