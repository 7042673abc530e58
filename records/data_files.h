// Shared plumbing of the record files: where a file is, and how its failures are told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

// What went wrong with a data file, for the game or the door to report: "cannot <operation> <file>:
// <reason>". No operation: nothing went wrong.
struct RecordError {
  std::string operation;
  std::string path;
  std::string reason;
  int err = 0;  // the errno, when the system gave one (EINTR: an ending signal cut a lock wait short)

  explicit operator bool() const { return !operation.empty(); }
  static RecordError Of(std::string operation, std::string path, int err);
  static RecordError Of(std::string operation, std::string path, std::string reason);
};

// Where the data files live: the door's working directory ("."), one for the whole process. Tests
// point it elsewhere.
const std::string& DataDir();
void SetDataDir(std::string dir);

// The path of a data file in DataDir(), found case-insensitively; *exists tells whether it is
// there (a new one is created under the classic spelling).
std::string DataFilePath(const char* name, bool* exists = nullptr);

// The file's name as the sysop knows it (the spelling found on disk, without the directory).
std::string DisplayName(const std::string& path);

// Opens a data file to read it; a missing one is first made whole from `defaults`, in one step, so
// another node starting at the same moment never finds it empty. A file that another node removes
// and makes afresh between the look and the open (a club win) is taken as missing and tried again.
enum class DataFileOpen {
  kCreated,       // made here from the defaults: nothing to read
  kOpened,        // *file is open on what is there
  kCreateFailed,  // *err says why
  kOpenFailed,    // *err says why
};
DataFileOpen OpenOrCreateDataFile(const std::string& path, bool exists, const uint8_t* defaults, size_t size,
                                  FileHandle* file, int* err);
