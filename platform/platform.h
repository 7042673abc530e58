// The machine the door runs on: clock, local keyboard, the sysop's display, waiting for input,
// the caller's line and the command interpreter. One object, set at start-up, so a whole visit can
// run in-process on the simulated twin (tests/support/sim_platform.h) with virtual time and scripted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Screen;

// Local date and time of day from the wall clock.
struct WallClock {
  int year = 1993, month = 7, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// How the caller is reached (`--line=...`). kDefault: COM n is /dev/ttyS<n-1>.
enum class LineKind { kDefault, kDevice, kStdio, kFd, kTcp };

struct LineSpec {
  LineKind kind = LineKind::kDefault;
  std::string device;  // kDevice: tty path
  int fd = -1;         // kFd
  std::string host;    // kTcp
  int port = 0;        // kTcp
  bool telnet = false; // a socket line that speaks telnet (--telnet, DOOR32.SYS comm type 2)
};

// Parses the value of `--line=` (without the prefix). Returns false with a reason on bad input.
bool ParseLineSpec(const std::string& text, LineSpec* spec, std::string* error);

// A byte stream to the caller: a tty set raw, or a socket/pipe. Non-blocking underneath.
class Line {
 public:
  virtual ~Line() = default;
  // Moves whatever has arrived into buf without waiting; returns the count (0 when nothing).
  // A hang-up, end of file or reset drops the carrier.
  virtual size_t ReadAvailable(uint8_t* buf, size_t max) = 0;
  // Writes as much as the line takes within timeout_ms; returns the count written.
  virtual size_t Write(const uint8_t* data, size_t n, int timeout_ms) = 0;
  virtual bool Carrier() = 0;
  // Rate and 8N1 on a tty; ignored on a stream.
  virtual void SetParams(int32_t rate, int data_bits, int parity, int stop_bits) = 0;
  // Descriptor to poll for input, or -1.
  virtual int PollFd() const = 0;
  // Descriptor to poll for room to write, or -1.
  virtual int WriteFd() const { return PollFd(); }
  // Bytes already written that the far end has not taken yet, as far as the system can tell:
  // -1 when it cannot. *exact is false when the figure is only an upper bound (a local socket
  // counts its buffers, not its bytes).
  virtual int64_t OutputQueued(bool* exact) {
    *exact = false;
    return -1;
  }

  // Set by the serial driver while bytes wait for room on the line: the door's waits then also
  // wake when the line can take more.
  void SetWantsWrite(bool wants) { wants_write_ = wants; }
  bool WantsWrite() const { return wants_write_; }

 private:
  bool wants_write_ = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Clock.
  virtual WallClock Now() = 0;
  virtual int64_t MonotonicMs() = 0;
  virtual void DelayMs(int64_t ms) = 0;
  // How long a delay may run before the door looks at the line again, so a hang-up during the
  // reels or a light show is noticed at once; 0 when a delay is one step.
  virtual int64_t DelayStepMs() const { return 250; }

  // Local keyboard in PC form: an ordinary key is its code page 437 byte; an extended key is 0,
  // then its scan code at the next read.
  virtual bool HasKeyboard() = 0;
  virtual bool KeyWaiting() = 0;
  virtual uint8_t ReadKey() = 0;  // blocks until a key when none is waiting
  // Copies up to `max` waiting key bytes without taking them; 0 when none waits.
  virtual size_t PeekKeys(uint8_t* out, size_t max) = 0;

  // Shows the screen on the sysop's glass (only what changed). Called before every wait.
  virtual void Present(const Screen& screen) = 0;

  // Blocks until a local key or line input is waiting, or timeout_ms passes. No busy loop. A line
  // that wants to write (Line::WantsWrite) also ends the wait when it has room.
  virtual void WaitForInput(int64_t timeout_ms, Line* line) = 0;
  // Blocks until the line has input, room to write (when it wants to), a signal came, or
  // timeout_ms passes; local keys do not end it (a pause of the door reads no keys).
  virtual void WaitForLine(int64_t timeout_ms, Line* line) = 0;

  // Opens the caller's line for COM port `com_port` (1-4) or the `--line` choice.
  // Returns null with a reason when it cannot be opened.
  virtual std::unique_ptr<Line> OpenLine(const LineSpec& spec, int com_port, std::string* error) = 0;

  // Runs the command interpreter on the sysop's terminal and waits for it. False if it could not start.
  virtual bool RunShell() = 0;
};

// The platform in use. Set once by main (or a test) before the door starts.
void SetPlatform(Platform* platform);
Platform& Plat();
bool HavePlatform();
