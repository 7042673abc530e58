// The drop-file readers: each fills the caller data from its file in the drop directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_data.h"

// True when name is not empty and a regular file of that name (in any spelling) is there.
bool FileExists(const std::string& name);

// Blanks (32 only) off both ends.
std::string TrimSpaces(std::string s);

// --- The pure core: bytes of a drop file in, caller data out. No file system, no globals. ---

// The text formats. Each returns false on a read error (a number line that does not hold a
// number); what was read before the error stays set in *caller, nothing after it is read.
bool ParseDoorSys(std::string_view bytes, CallerData* caller);
bool ParseDorinfo(std::string_view bytes, CallerData* caller);
bool ParseCallinfo(std::string_view bytes, CallerData* caller);
bool ParseSfdoors(std::string_view bytes, CallerData* caller);
bool ParseChainTxt(std::string_view bytes, CallerData* caller);
bool ParseTribbsSys(std::string_view bytes, CallerData* caller);
// DOOR32.SYS: also sets CommType (all 32 bits) and CommHandle; neither is checked here.
bool ParseDoor32Sys(std::string_view bytes, CallerData* caller);
// A remote caller with a rate of 0 gets kUnstatedLineRate: 0 would make the caller local, and
// nothing would reach them.

// PCBOARD.SYS: the first 128 bytes, and the caller's 400-byte record of USERS.
constexpr size_t kPcboardBlockSize = 128;
constexpr size_t kUsersRecordSize = 400;
// The caller's record number in USERS, counted from 1 (block of kPcboardBlockSize bytes).
int16_t PcboardUserNumber(std::string_view block);
// Sets the caller data from both blocks (sizes as above).
void ApplyPcboard(std::string_view block, std::string_view users_record, CallerData* caller);

// Drops the bytes below 32 and 127: these texts reach other callers' screens.
std::string DropControlBytes(std::string_view s);

// --- Finding and loading a drop file (file system, no globals). ---

enum class DropFileKind { kDoorSys, kDorinfo, kCallinfo, kSfdoors, kChainTxt, kTribbsSys, kPcboardSys, kDoor32Sys };

// Joins the configured drop directory (a final "/" or "\" is its separator; "\" alone is the
// current directory) with a file name, and finds that name case-insensitively there.
// Returns the path of the file found, or the joined path when none matches.
std::string ResolveDropFile(const std::string& name);

struct DropFileResult {
  bool ok = true;
  std::string message;  // without the bells and line end
};

struct DropFileOptions {
  // The sysop named the caller's line (--line): DOOR32.SYS's comm type and handle are then not
  // used, and not checked.
  bool line_given = false;
  NameChoice name = NameChoice::kReal;
};

// Reads the drop file of `kind` from drop_path (as configured, with its final separator) into
// *caller; on failure returns the message to report. Messages name files as the door opened
// them: the directory as configured, "/" between it and the name, the name as found (or its
// classic spelling when none was).
DropFileResult LoadDropFile(DropFileKind kind, const std::string& drop_path, CallerData* caller,
                            const DropFileOptions& options = {});
