#include "platform/dirs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/text.h"

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

int FindSpellings(const std::string& dir, const std::string& name, std::vector<std::string>* out) {
  out->clear();
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return errno;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) {
      err = errno;
      break;
    }
    if (SameTextIgnoringCase(e->d_name, name)) out->push_back(e->d_name);
  }
  std::sort(out->begin(), out->end());
  return err;
}

bool FileModified(const std::string& path, int64_t* mtime_ns) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  *mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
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

int MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno; }
