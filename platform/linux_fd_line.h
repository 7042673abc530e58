// The caller's line over its descriptors, however it was opened (platform/linux_line.cpp):
// reading, writing within a time, the carrier, the port's rate and framing, what the kernel still
// holds, and at close what it changed put back as it was found.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/linux_line_kind.h"
#include "platform/platform.h"

// Whether descriptor fd is a socket.
bool IsSocket(int fd);

class LinuxLine : public Line {
 public:
  LinuxLine(LinuxLineKind kind, FileHandle in, FileHandle out);
  ~LinuxLine() override;
  LinuxLine(const LinuxLine&) = delete;
  LinuxLine& operator=(const LinuxLine&) = delete;

  // Remembers how `fd` was before we changed it, to be put back at close.
  void Adopt(int fd, int status_flags, std::optional<termios> original) {
    adopted_.push_back(Adopted{fd, status_flags, original});
  }
  void SetOwnsTty() { owns_tty_ = true; }
  void RestoreStdOnClose(int saved, int target) { restore_std_.push_back({saved, target}); }

  LinuxLineKind Kind() const { return kind_; }

  size_t ReadAvailable(uint8_t* buf, size_t max) override;
  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override;
  bool Carrier() override;
  void SetParams(int32_t rate, int data_bits, int parity, int stop_bits) override;
  int PollFd() const override { return lost_ ? -1 : InFd(); }
  int WriteFd() const override { return lost_ ? -1 : OutFd(); }
  int64_t OutputQueued(bool* exact) override;

 private:
  // One end of the line as we found it, put back when the line closes.
  struct Adopted {
    int fd = -1;
    int status_flags = -1;       // O_NONBLOCK etc. are shared with whoever handed us the fd
    std::optional<termios> tty;  // a tty's settings before we made it raw
  };

  int InFd() const { return in_.Fd(); }
  int OutFd() const { return out_.Fd() >= 0 ? out_.Fd() : in_.Fd(); }

  LinuxLineKind kind_;
  FileHandle in_;
  FileHandle out_;  // -1 when input and output share one descriptor
  bool in_socket_ = false;
  bool out_socket_ = false;
  bool out_local_ = false;
  int send_buffer_ = -1;  // the socket's own, put back at close
  bool lost_ = false;
  bool owns_tty_ = false;
  std::vector<Adopted> adopted_;
  std::vector<std::pair<int, int>> restore_std_;
};
