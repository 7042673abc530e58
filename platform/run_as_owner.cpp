#include "platform/run_as_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string UserName(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw != nullptr ? std::string(pw->pw_name) : "user " + std::to_string(uid);
}

}  // namespace

bool ActAsOwnerOf(const std::string& dir, std::string* why) {
  if (geteuid() != 0) return true;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    *why = "cannot look at the data directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (st.st_uid == 0) return true;
  // Root's own groups dropped first: while root may still change them.
  const gid_t gid = st.st_gid;
  if (setgroups(1, &gid) != 0 || setegid(gid) != 0 || seteuid(st.st_uid) != 0) {
    *why = "cannot act as " + UserName(st.st_uid) + ", the owner of the data directory (" + std::strerror(errno) +
           "): run this as that user, or the door could not write what this would make";
    return false;
  }
  return true;
}
