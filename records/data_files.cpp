#include "records/data_files.h"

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
