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
  std::string device;                // "major:minor": a bind mount has its file system's
  std::string root;                  // the directory of the file system mounted here ("/" for all of it)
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

// The sysop's line for the directory `resolved` (absolute, links resolved) on `mounts`, or empty.
// On GlusterFS the client's settings are read by `read_client` from the .meta directory at the root
// of a mount of the whole volume (a bind mount of a subdirectory, as a container or a chroot makes,
// has none: the volume's own mount is looked for among the mounts); when they cannot be read, the
// line says they could not be checked.
using GlusterClientReader = GlusterClient (*)(const std::string& mount_point);
std::string SharedDirectoryLine(const std::string& resolved, const std::vector<MountEntry>& mounts,
                                GlusterClientReader read_client);

// The same for the directory `dir` on this machine: /proc/self/mountinfo and the client's .meta
// directory. A directory or a mount table that cannot be read gets no line.
std::string SharedDirectoryWarning(const std::string& dir);
