#include "records/data_files.h"

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace {
std::string& DataDirectory() {
  static std::string dir = ".";
  return dir;
}
}  // namespace

const std::string& DataDir() { return DataDirectory(); }
void SetDataDir(std::string dir) { DataDirectory() = std::move(dir); }

std::string DataFilePath(const char* name, bool* exists) { return FindDataFile(DataDir(), name, exists); }

std::string DisplayName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

RecordError RecordError::Of(std::string operation, std::string path, int err) {
  RecordError e{std::move(operation), std::move(path), ErrorText(err), err};
  return e;
}

RecordError RecordError::Of(std::string operation, std::string path, std::string reason) {
  RecordError e{std::move(operation), std::move(path), std::move(reason), 0};
  return e;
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
