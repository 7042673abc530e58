// Finding a drop file in the board's directory and reading it. Boards on Linux write DOOR.SYS,
// door.sys or Door.Sys as they please, so names are matched without regard to case.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/dropfiles.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// A drop file is a few hundred bytes; anything past this is not one.
constexpr std::uintmax_t kMaxDropFileBytes = 1 << 20;

// Splits "dir<sep>name" at its last "/" or "\". A name without a directory, or "\name" (an
// empty directory line, made "\" at start-up), lives in the current directory.
void SplitDropName(const std::string& name, std::string* dir, std::string* base) {
  size_t sep = name.find_last_of("/\\");
  if (sep == std::string::npos) {
    *dir = ".";
    *base = name;
    return;
  }
  *base = name.substr(sep + 1);
  std::string d = name.substr(0, sep);
  if (d.empty()) {
    *dir = name[sep] == '/' ? "/" : ".";
  } else {
    *dir = d;
  }
}

// Plain descriptor reads (platform/files.h): file streams would bring the locale machinery into
// the door for a few hundred bytes.
bool ReadWhole(const std::string& path, std::string* bytes, bool* too_big) {
  FileHandle in;
  if (OpenFile(path, OpenMode::kRead, &in) != 0) return false;
  bytes->clear();
  char chunk[4096];
  while (bytes->size() <= kMaxDropFileBytes) {
    size_t got = 0;
    if (ReadAt(in, static_cast<int64_t>(bytes->size()), chunk, sizeof chunk, &got) != 0) return false;
    bytes->append(chunk, got);
    if (got < sizeof chunk) break;
  }
  *too_big = bytes->size() > kMaxDropFileBytes;
  return true;
}

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool ReadBlock(const FileHandle& in, std::uintmax_t offset, size_t size, std::string* out) {
  out->assign(size, '\0');
  size_t got = 0;
  if (ReadAt(in, static_cast<int64_t>(offset), out->data(), size, &got) != 0) return false;
  return got == size;
}

struct TextFormat {
  const char* file;  // looked up without regard to case
  const char* shown;
  const char* read_error;
  bool (*parse)(std::string_view, CallerData*);
};

const TextFormat& FormatOf(DropFileKind kind) {
  // The read-error texts differ between the formats, as sysops have always seen them.
  static const TextFormat kDoorSys{"door.sys", "DOOR.SYS", "\xFE ERROR: Could not read from file: ", ParseDoorSys};
  static const TextFormat kDorinfo{"dorinfo1.def", "DORINFO1.DEF", "\xFE ERROR reading from file: ", ParseDorinfo};
  static const TextFormat kCallinfo{"callinfo.bbs", "CALLINFO.BBS", "\xFE ERROR reading from file: ", ParseCallinfo};
  static const TextFormat kSfdoors{"sfdoors.dat", "SFDOORS.DAT", "\xFE ERROR reading from file: ", ParseSfdoors};
  static const TextFormat kChain{"CHAIN.TXT", "CHAIN.TXT", "\xFE ERROR reading from file: ", ParseChainTxt};
  static const TextFormat kTribbs{"TRIBBS.SYS", "TRIBBS.SYS", "\xFE ERROR reading from file: ", ParseTribbsSys};
  static const TextFormat kDoor32{"door32.sys", "DOOR32.SYS", "\xFE ERROR reading from file: ", ParseDoor32Sys};
  switch (kind) {
    case DropFileKind::kDoorSys: return kDoorSys;
    case DropFileKind::kDorinfo: return kDorinfo;
    case DropFileKind::kCallinfo: return kCallinfo;
    case DropFileKind::kSfdoors: return kSfdoors;
    case DropFileKind::kChainTxt: return kChain;
    case DropFileKind::kDoor32Sys: return kDoor32;
    case DropFileKind::kTribbsSys: break;
    case DropFileKind::kPcboardSys: break;
  }
  return kTribbs;
}

DropFileResult Fail(std::string message) { return DropFileResult{false, std::move(message)}; }

bool EndsWithBang(DropFileKind kind) {
  return kind != DropFileKind::kDoorSys && kind != DropFileKind::kDorinfo;
}

DropFileResult LoadText(DropFileKind kind, const std::string& drop_path, CallerData* caller) {
  const TextFormat& f = FormatOf(kind);
  const std::string shown = UpperCase(drop_path) + f.shown;
  if (!FileExists(drop_path + f.file)) return Fail("\xFE ERROR: " + shown + " not found!");
  std::string bytes;
  bool too_big = false;
  if (!ReadWhole(ResolveDropFile(drop_path + f.file), &bytes, &too_big))
    return Fail("\xFE ERROR opening file:  " + shown + "!");
  if (too_big || !f.parse(bytes, caller))
    return Fail(std::string(f.read_error) + shown + (EndsWithBang(kind) ? "!" : ""));
  if (kind == DropFileKind::kDoor32Sys) {
    if (caller->CommType < 0 || caller->CommType > 2)
      return Fail("\xFE ERROR: Comm type " + std::to_string(caller->CommType) + " in " + shown +
                  " is not 0 (local), 1 (serial) or 2 (telnet)!");
    if (caller->CommType != 0 && caller->CommHandle < 0)
      return Fail("\xFE ERROR: Comm handle " + std::to_string(caller->CommHandle) + " in " + shown +
                  " is not a descriptor!");
  }
  return {};
}

DropFileResult LoadPcboard(const std::string& drop_path, CallerData* caller) {
  const std::string p = UpperCase(drop_path);
  if (!FileExists(drop_path + "pcboard.sys")) return Fail("\xFE ERROR: " + p + "PCBOARD.SYS not found!");
  if (!FileExists(drop_path + "USERS")) return Fail("\xFE ERROR: " + p + "USERS not found!");

  std::string block;
  {
    FileHandle in;
    if (OpenFile(ResolveDropFile(drop_path + "pcboard.sys"), OpenMode::kRead, &in) != 0) return Fail("\xFE ERROR opening file:  " + p + "PCBOARD.SYS!");
    if (!ReadBlock(in, 0, kPcboardBlockSize, &block)) return Fail("\xFE ERROR reading from file: " + p + "PCBOARD.SYS!");
  }
  std::string record;
  {
    FileHandle in;
    if (OpenFile(ResolveDropFile(drop_path + "users"), OpenMode::kRead, &in) != 0) return Fail("\xFE ERROR opening file:  " + p + "USERS!");
    int16_t n = PcboardUserNumber(block);
    if (n < 1 || !ReadBlock(in, static_cast<std::uintmax_t>(n - 1) * kUsersRecordSize, kUsersRecordSize, &record))
      return Fail("\xFE ERROR reading from file: " + p + "USERS!");
  }
  ApplyPcboard(block, record, caller);
  return {};
}

}  // namespace

std::string ResolveDropFile(const std::string& name) {
  std::string dir, base;
  SplitDropName(name, &dir, &base);
  const std::string exact = JoinPath(dir, base);
  if (base.empty()) return exact;
  // Among the spellings present, the newest file: a board writes its drop file afresh for each
  // call, so an older copy under another spelling is a leftover. A listing cut short by an error
  // still offers what it found.
  std::vector<std::string> names;
  FindSpellings(dir, base, &names);
  std::string best;
  int64_t best_mtime = 0;
  for (const std::string& n : names) {
    const std::string path = JoinPath(dir, n);
    int64_t mtime = 0;
    if (!FileModified(path, &mtime)) continue;
    // Names come in order, so on equal times the first name stays.
    if (best.empty() || mtime > best_mtime) {
      best = path;
      best_mtime = mtime;
    }
  }
  return best.empty() ? exact : best;
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::string path = ResolveDropFile(name);
  if (!IsRegularFile(path)) return false;
  // Present but not open for reading and writing counts as missing, as it always has.
  FileHandle f;
  return OpenFile(path, OpenMode::kReadWrite, &f) == 0;
}

DropFileResult LoadDropFile(DropFileKind kind, const std::string& drop_path, CallerData* caller) {
  if (kind == DropFileKind::kPcboardSys) return LoadPcboard(drop_path, caller);
  return LoadText(kind, drop_path, caller);
}
