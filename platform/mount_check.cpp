#include "platform/mount_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/files.h"

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes a space, tab, newline or backslash in a path as a backslash and three octal digits.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

void AddOptions(std::string_view list, std::vector<std::string>* out) {
  size_t at = 0;
  while (at <= list.size()) {
    const size_t end = std::min(list.find(',', at), list.size());
    if (end > at) out->push_back(Unescape(list.substr(at, end - at)));
    at = end + 1;
  }
}

bool HasOption(const MountEntry& m, std::string_view name) {
  return std::find(m.options.begin(), m.options.end(), name) != m.options.end();
}

std::optional<std::string> OptionValue(const MountEntry& m, std::string_view name) {
  std::optional<std::string> value;
  for (const std::string& o : m.options)
    if (o.size() > name.size() && o.compare(0, name.size(), name) == 0 && o[name.size()] == '=')
      value = o.substr(name.size() + 1);  // the last one given is the one in force
  return value;
}

// The value of a "--name=value" argument of a GlusterFS client's command line; the last one counts.
std::optional<std::string> ClientArgument(const std::string& cmdline, std::string_view name) {
  const std::string key = "--" + std::string(name) + "=";
  std::optional<std::string> value;
  for (size_t at = cmdline.find(key); at != std::string::npos; at = cmdline.find(key, at + 1)) {
    if (at > 0 && cmdline[at - 1] != ' ' && cmdline[at - 1] != '"') continue;
    const size_t from = at + key.size();
    const size_t end = std::min(cmdline.find_first_of(" \"", from), cmdline.size());
    value = cmdline.substr(from, end - from);
  }
  return value;
}

bool GlusterTrue(const std::optional<std::string>& v) {
  return v && (*v == "enable" || *v == "on" || *v == "yes" || *v == "true" || *v == "1");
}

bool IsZero(const std::optional<std::string>& v) {
  if (!v || v->empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(v->c_str(), &end);
  return *end == '\0' && d == 0;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string GlusterRisk(const GlusterClient& client) {
  if (!client.seen) return {};
  std::vector<std::string> faults;
  // Without direct I/O a record rewritten on another machine is read from this one's page cache;
  // with attributes kept for a while, a file's size is the one it had before another machine's append.
  if (!GlusterTrue(ClientArgument(client.cmdline, "direct-io-mode"))) faults.push_back("without direct-io-mode=enable");
  if (!IsZero(ClientArgument(client.cmdline, "attribute-timeout"))) faults.push_back("without attribute-timeout=0");
  // Client translators that answer a read (quick-read, io-cache) or a size and a lookup (md-cache)
  // from this machine's copy.
  static constexpr std::string_view kCaches[] = {"quick-read", "io-cache", "md-cache"};
  std::vector<std::string> caches;
  for (const std::string& t : client.translators)
    for (std::string_view c : kCaches)
      if (EndsWith(t, "-" + std::string(c))) caches.push_back(std::string(c));
  if (!caches.empty()) {
    std::string list;
    for (const std::string& c : caches) list += (list.empty() ? "" : ", ") + c;
    faults.push_back("with client caches on (" + list + ")");
  }
  if (faults.empty()) return {};
  std::string out = "GlusterFS mounted";
  for (size_t i = 0; i < faults.size(); ++i) out += (i == 0 ? " " : i + 1 == faults.size() ? " and " : ", ") + faults[i];
  return out;
}

std::string NfsRisk(const MountEntry& m) {
  // Locks kept by this machine's kernel alone do not keep another machine's node out.
  const std::optional<std::string> local = OptionValue(m, "local_lock");
  if (local && (*local == "posix" || *local == "all")) return "NFS mounted with local_lock=" + *local;
  if (HasOption(m, "nolock")) return "NFS mounted with nolock";
  return {};
}

int ReadWhole(const std::string& path, std::string* out) {
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) return err;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(file.Fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    out->append(buf, static_cast<size_t>(n));
  }
}

GlusterClient ReadGlusterClient(const std::string& mount_point) {
  GlusterClient client;
  const std::string meta = (mount_point == "/" ? "" : mount_point) + "/.meta";
  if (ReadWhole(meta + "/cmdline", &client.cmdline) != 0) return client;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir((meta + "/graphs/active").c_str()), ::closedir);
  if (!dir) return client;
  while (const dirent* e = ::readdir(dir.get())) client.translators.emplace_back(e->d_name);
  client.seen = true;
  return client;
}

}  // namespace

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const std::vector<std::string_view> f = Fields(line);
  // id, parent, device, root, mount point, mount options, optional fields, "-", type, source, options
  const auto dash = std::find(f.begin() + std::min<size_t>(f.size(), 6), f.end(), "-");
  if (f.size() < 10 || dash == f.end() || f.end() - dash < 3) return std::nullopt;
  MountEntry m;
  m.device = std::string(f[2]);
  m.root = Unescape(f[3]);
  m.mount_point = Unescape(f[4]);
  m.fs_type = Unescape(dash[1]);
  m.source = Unescape(dash[2]);
  AddOptions(f[5], &m.options);
  if (f.end() - dash >= 4) AddOptions(dash[3], &m.options);
  if (m.mount_point.empty() || m.mount_point[0] != '/') return std::nullopt;
  return m;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& m : mounts) {
    const std::string& p = m.mount_point;
    const bool holds = p == "/" || path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 && path[p.size()] == '/');
    if (holds && (best == nullptr || p.size() >= best->mount_point.size())) best = &m;
  }
  return best;
}

std::string SharedFilesRisk(const MountEntry& mount, const GlusterClient& gluster) {
  const std::string& type = mount.fs_type;
  if (type == "fuse.glusterfs") return GlusterRisk(gluster);
  if (type == "nfs" || type == "nfs4") return NfsRisk(mount);
  return {};
}

namespace {

// The mount of the whole file system that `m` shows a part of: itself, or another mount of the same
// device with its root (the last listed, as a later mount hides an earlier); none when this machine's
// view holds no such mount (a container given only the bind mount).
const MountEntry* WholeMount(const std::vector<MountEntry>& mounts, const MountEntry& m) {
  if (m.root == "/") return &m;
  const MountEntry* whole = nullptr;
  for (const MountEntry& other : mounts)
    if (other.device == m.device && other.root == "/") whole = &other;
  return whole;
}

std::string Uncheckable(const std::string& dir, const std::string& why) {
  return dir + " is on GlusterFS, and its mount's settings could not be checked (" + why +
         "): unless it is mounted as the README says, nodes on other machines can lose writes (README: several "
         "machines)";
}

}  // namespace

std::string SharedDirectoryLine(const std::string& resolved, const std::vector<MountEntry>& mounts,
                                GlusterClientReader read_client) {
  const MountEntry* mount = MountHolding(mounts, resolved);
  if (mount == nullptr) return {};
  GlusterClient gluster;
  if (mount->fs_type == "fuse.glusterfs") {
    const MountEntry* whole = WholeMount(mounts, *mount);
    if (whole == nullptr)
      return Uncheckable(resolved, mount->mount_point + " is a mount of the volume's " + mount->root +
                                       " alone, and no mount of the whole volume is in sight");
    gluster = read_client(whole->mount_point);
    if (!gluster.seen)
      return Uncheckable(resolved, "the client's " + (whole->mount_point == "/" ? "" : whole->mount_point) +
                                       "/.meta cannot be read");
  }
  const std::string risk = SharedFilesRisk(*mount, gluster);
  if (risk.empty()) return {};
  return resolved + " is on " + risk + ": nodes on other machines can lose writes (README: several machines)";
}

std::string SharedDirectoryWarning(const std::string& dir) {
  char resolved[PATH_MAX];
  if (::realpath(dir.empty() ? "." : dir.c_str(), resolved) == nullptr) return {};
  std::string text;
  if (ReadWhole("/proc/self/mountinfo", &text) != 0) return {};
  std::vector<MountEntry> mounts;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (std::optional<MountEntry> m = ParseMountInfoLine(std::string_view(text).substr(at, end - at)))
      mounts.push_back(std::move(*m));
    at = end + 1;
  }
  return SharedDirectoryLine(resolved, mounts, ReadGlusterClient);
}
