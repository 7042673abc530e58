// A fresh temporary directory that is the working directory for the life of the object.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (binary) under the directory; returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Reads a file under the directory; empty when missing.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};
