// The sysop's commands change the data directory's files; run as root they would leave files that
// the door, running as the directory's owner, can no longer write. So as root they act as that
// owner.
#pragma once

#include <string>

// When running as root and `dir` belongs to another user, takes that user's and the directory's
// group's identity for what follows (the effective ids). True when that is done or not needed;
// false with *why (one line) when it cannot be done.
bool ActAsOwnerOf(const std::string& dir, std::string* why);
