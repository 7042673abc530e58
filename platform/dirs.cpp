#include "platform/dirs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

std::string JoinDirName(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

int ListDirectory(const std::string& dir, std::vector<DirEntry>* out) {
  out->clear();
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return errno;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) return errno;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    struct stat st {};
    if (::stat(JoinDirName(dir, name).c_str(), &st) == 0) {
      entry.stat_ok = true;
      entry.regular = S_ISREG(st.st_mode);
      entry.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    out->push_back(std::move(entry));
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CurrentDirectory(std::string* out) {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      buf.resize(buf.find('\0'));
      *out = std::move(buf);
      return 0;
    }
    if (errno != ERANGE) return errno;
    buf.assign(buf.size() * 2, '\0');
  }
}

int ChangeDirectory(const std::string& dir) { return ::chdir(dir.c_str()) == 0 ? 0 : errno; }
