// Whether the game's directory sits on a file system whose settings are known to lose the shared
// files' writes when nodes on several machines use it: fcntl locks that exclude only on one machine,
// or a client that serves reads from its own caches after another machine's write under the lock.
// The parsing and the judgement are pure; SharedDirectoryWarning looks at the machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/self/mountinfo.
struct MountEntry {
  std::string mount_point;           // escapes (\040 for a space) undone
  std::string fs_type;               // "ext4", "nfs4", "fuse.glusterfs", ...
  std::string source;
  std::vector<std::string> options;  // the mount's, then the file system's: "name" or "name=value"
};

// Nothing when the line is not a mountinfo line.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);

// The mount that holds `path` (absolute, symbolic links resolved): the longest mount point that is
// the path or one of its parents; of equal ones the last listed, as a later mount hides an earlier.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path);

// A GlusterFS client as its mount's .meta directory shows it: the command line it runs with, and
// the translators of its active graph ("vol-write-behind", "vol-md-cache", ...).
struct GlusterClient {
  bool seen = false;  // false: the .meta directory could not be read, nothing is known
  std::string cmdline;
  std::vector<std::string> translators;
};

// Why writes to the shared files on this mount can be lost between machines, as one clause for the
// sysop; empty when none of the known faults applies.
std::string SharedFilesRisk(const MountEntry& mount, const GlusterClient& gluster);

// The sysop's line for the directory `dir`, or empty: its mount from /proc/self/mountinfo and, on
// GlusterFS, the client's .meta directory. Anything that cannot be read is taken as fine.
std::string SharedDirectoryWarning(const std::string& dir);
