#include "records/data_files.h"

#include <cerrno>

#include "door/ending.h"
#include "platform/files.h"
#include "records/game_records.h"

std::string DataFilePath(const char* name, bool* exists) { return FindDataFile(gRecords.DataDir, name, exists); }

std::string DisplayName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FatalFileError(const std::string& operation, const std::string& path, const std::string& reason) {
  FailRunTime("Run-time error: cannot " + operation + " " + DisplayName(path) + ": " + reason);
}

void FatalFileError(const std::string& operation, const std::string& path, int err) {
  FatalFileError(operation, path, ErrorText(err));
}

DataFileOpen OpenOrCreateDataFile(const std::string& path, bool exists, const uint8_t* defaults, size_t size,
                                  FileHandle* file, int* err) {
  // Nodes that keep remaking the file could make us lose that race again: a good number of tries.
  constexpr int kTries = 50;
  for (int tries = 1;; ++tries) {
    if (!exists) {
      *err = CreateFileWithContent(path, defaults, size);
      if (*err == 0) return DataFileOpen::kCreated;
      if (*err != EEXIST) return DataFileOpen::kCreateFailed;
      // Another node made it a moment ago: read what it wrote.
    }
    *err = OpenFile(path, OpenMode::kRead, file);
    if (*err == 0) return DataFileOpen::kOpened;
    if (*err != ENOENT || tries == kTries) return DataFileOpen::kOpenFailed;
    exists = false;
  }
}
