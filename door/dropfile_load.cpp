// Finding a drop file in the board's directory and reading it. Boards on Linux write DOOR.SYS,
// door.sys or Door.Sys as they please, so names are matched without regard to case.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// Where a drop file is, and how messages name it.
struct Located {
  std::string path;   // the file found, or where it would be
  std::string shown;  // the directory as configured and the name as found, or its classic spelling
  int error = 0;      // why a name that is there cannot be reached, or the directory not listed
};

Located Locate(const std::string& drop_path, const std::string& file, const std::string& classic);

// Opens a drop file for reading. Empty on success; otherwise the message: not found, or why it
// cannot be opened.
std::string OpenDropFile(const Located& at, FileHandle* in) {
  if (!IsRegularFile(at.path)) {
    if (at.error != 0) return "\xFE ERROR opening file:  " + at.shown + " (" + std::strerror(at.error) + ")!";
    return "\xFE ERROR: " + at.shown + " not found!";
  }
  if (const int e = OpenFile(at.path, OpenMode::kRead, in); e != 0)
    return "\xFE ERROR opening file:  " + at.shown + " (" + std::strerror(e) + ")!";
  return {};
}

// Reads a whole text drop file, already open. Plain descriptor reads (platform/files.h): file
// streams would bring the locale machinery into the door for a few hundred bytes.
bool ReadWhole(const FileHandle& in, std::string* bytes, bool* too_big) {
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

DropFileResult CheckDoor32(const CallerData& c, const std::string& shown, const DropFileOptions& options) {
  // A line named by the sysop replaces the comm type and handle: a board with no handle to give
  // writes -1 and passes the caller another way.
  if (options.line_given) return {};
  if (c.CommType < 0 || c.CommType > 2)
    return Fail("\xFE ERROR: Comm type " + std::to_string(c.CommType) + " in " + shown +
                " is not 0 (local), 1 (serial) or 2 (telnet)!");
  if (c.CommType == 0) return {};
  if (c.CommHandle < 0)
    return Fail("\xFE ERROR: Comm handle " + std::to_string(c.CommHandle) + " in " + shown + " is not a descriptor!");
  // 0-2 are the door's own standard input, output and error: on a console that is the sysop's
  // terminal, never a caller's line unless the sysop says so.
  if (c.CommHandle <= 2)
    return Fail("\xFE ERROR: Comm handle " + std::to_string(c.CommHandle) + " in " + shown +
                " is the door's standard input, output or error (--line=stdio if the caller is there)!");
  return {};
}

DropFileResult ChooseName(DropFileKind kind, const std::string& shown, const DropFileOptions& options,
                          CallerData* c) {
  if (options.name != NameChoice::kAlias) return {};
  if (kind != DropFileKind::kDoorSys && kind != DropFileKind::kDoor32Sys) return {};
  // Keying by an empty alias would put every such caller in one record; one of blanks only is as
  // empty (the board's spaces, or code page 437's no-break space).
  if (c->CallerAlias.find_first_not_of(" \xFF") == std::string::npos)
    return Fail("\xFE ERROR: " + shown + " gives no alias (line " + (kind == DropFileKind::kDoorSys ? "36" : "7") +
                ") for --name=alias!");
  c->CallerName = c->CallerAlias;
  return {};
}

DropFileResult LoadText(DropFileKind kind, const std::string& drop_path, CallerData* caller,
                        const DropFileOptions& options) {
  const TextFormat& f = FormatOf(kind);
  const Located at = Locate(drop_path, f.file, f.shown);
  FileHandle in;
  if (std::string failed = OpenDropFile(at, &in); !failed.empty()) return Fail(std::move(failed));
  std::string bytes;
  bool too_big = false;
  if (!ReadWhole(in, &bytes, &too_big) || too_big || !f.parse(bytes, caller))
    return Fail(std::string(f.read_error) + at.shown + (EndsWithBang(kind) ? "!" : ""));
  if (kind == DropFileKind::kDoor32Sys)
    if (DropFileResult r = CheckDoor32(*caller, at.shown, options); !r.ok) return r;
  return ChooseName(kind, at.shown, options, caller);
}

DropFileResult LoadPcboard(const std::string& drop_path, CallerData* caller) {
  const Located pcb = Locate(drop_path, "pcboard.sys", "PCBOARD.SYS");
  const Located users = Locate(drop_path, "USERS", "USERS");
  // Both must be there before either is read, as the board leaves them.
  if (!IsRegularFile(pcb.path) || !IsRegularFile(users.path)) {
    FileHandle probe;
    if (std::string failed = OpenDropFile(pcb, &probe); !failed.empty()) return Fail(std::move(failed));
    if (std::string failed = OpenDropFile(users, &probe); !failed.empty()) return Fail(std::move(failed));
  }
  std::string block;
  {
    FileHandle in;
    if (std::string failed = OpenDropFile(pcb, &in); !failed.empty()) return Fail(std::move(failed));
    if (!ReadBlock(in, 0, kPcboardBlockSize, &block)) return Fail("\xFE ERROR reading from file: " + pcb.shown + "!");
  }
  std::string record;
  {
    FileHandle in;
    if (std::string failed = OpenDropFile(users, &in); !failed.empty()) return Fail(std::move(failed));
    int16_t n = PcboardUserNumber(block);
    if (n < 1 || !ReadBlock(in, static_cast<std::uintmax_t>(n - 1) * kUsersRecordSize, kUsersRecordSize, &record))
      return Fail("\xFE ERROR reading from file: " + users.shown + "!");
  }
  ApplyPcboard(block, record, caller);
  return {};
}

// The spellings of `base` in `dir`: the newest file among them (a board writes its drop file
// afresh for each call, so an older copy under another spelling is a leftover), and the first
// that is there but does not lead to anything (a link to nowhere, a loop, no permission). A
// listing cut short by an error still offers what it found. 0 or the listing's errno value.
struct Spellings {
  std::string newest;
  std::string unreachable;
  int unreachable_error = 0;
};

int FindNewestSpelling(const std::string& dir, const std::string& base, Spellings* out) {
  std::vector<std::string> names;
  const int list_error = FindSpellings(dir, base, &names);
  int64_t best_mtime = 0;
  for (const std::string& n : names) {
    const std::string path = JoinPath(dir, n);
    int64_t mtime = 0;
    if (!FileModified(path, &mtime)) {
      if (out->unreachable.empty()) {
        // It does not resolve, so opening it fails at once and says why.
        FileHandle probe;
        out->unreachable = path;
        out->unreachable_error = OpenFile(path, OpenMode::kRead, &probe);
      }
      continue;
    }
    // Names come in order, so on equal times the first name stays.
    if (out->newest.empty() || mtime > best_mtime) {
      out->newest = path;
      best_mtime = mtime;
    }
  }
  return list_error;
}

Located Locate(const std::string& drop_path, const std::string& file, const std::string& classic) {
  std::string dir, base;
  SplitDropName(drop_path + file, &dir, &base);
  Spellings found;
  const int list_error = FindNewestSpelling(dir, base, &found);
  Located at;
  if (found.newest.empty() && list_error != 0) {
    // A directory that may be searched but not listed: the name as given, or its classic spelling.
    for (const std::string& name : {base, classic})
      if (IsRegularFile(JoinPath(dir, name))) {
        found.newest = JoinPath(dir, name);
        break;
      }
  }
  if (!found.newest.empty()) {
    at.path = at.shown = found.newest;
  } else if (!found.unreachable.empty() && found.unreachable_error != 0) {
    at.path = at.shown = found.unreachable;
    at.error = found.unreachable_error;
  } else {
    at.path = JoinPath(dir, base);
    at.shown = JoinPath(dir, classic);
    // A missing directory hides nothing; one the door may not look into may hide the file.
    if (list_error != ENOENT && list_error != ENOTDIR) at.error = list_error;
  }
  return at;
}

}  // namespace

std::string ResolveDropFile(const std::string& name) {
  std::string dir, base;
  SplitDropName(name, &dir, &base);
  const std::string exact = JoinPath(dir, base);
  if (base.empty()) return exact;
  Spellings found;
  FindNewestSpelling(dir, base, &found);
  return found.newest.empty() ? exact : found.newest;
}

bool FileExists(const std::string& name) {
  // The door only reads its drop files: one it may read but not write (a board's file, the door
  // run as another user) is there.
  return !name.empty() && IsRegularFile(ResolveDropFile(name));
}

DropFileResult LoadDropFile(DropFileKind kind, const std::string& drop_path, CallerData* caller,
                            const DropFileOptions& options) {
  if (kind == DropFileKind::kPcboardSys) return LoadPcboard(drop_path, caller);
  return LoadText(kind, drop_path, caller, options);
}
