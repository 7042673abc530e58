// Shared plumbing of the record files: where a file is, and how its failures are told.
#pragma once

#include <string>

// The path of a data file in gRecords.DataDir, found case-insensitively; *exists tells whether it is
// there (a new one is created under the classic spelling).
std::string DataFilePath(const char* name, bool* exists);

// The file's name as the sysop knows it (the spelling found on disk, without the directory).
std::string DisplayName(const std::string& path);

// Fatal: "Run-time error: cannot <operation> <file>: <reason>". Never returns.
[[noreturn]] void FatalFileError(const std::string& operation, const std::string& path, int err);
[[noreturn]] void FatalFileError(const std::string& operation, const std::string& path, const std::string& reason);
