// What a caller feels of the line: how soon a key comes back as its echo over a loopback TCP
// connection, and how many bytes each write to the line carries while a screen is drawn.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/wait.h"
#include "platform/linux_platform.h"
#include "screens/screens.h"
#include "tests/support/test_visit.h"

namespace {

constexpr char kStop = 4;

// The door as it runs headless (the caller on a line, no sysop terminal).
void StartRemoteDoor(const LineSpec& line) {
  FreshTestVisit();
  TestDoor().caller.CallerBaud = 57600;
  TestDoor().caller.ComPort = 1;
  TestDoor().caller.TimeAllowed = 600;
  TestDoor().config.Line = line;
  TestDoor().config.LineGiven = true;
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), 57600, 8, 0, 1);
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());
}

int LoopbackListener(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 1);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

bool ReadByte(int fd, char* c) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) return false;
  return read(fd, c, 1) == 1;
}

// The caller types a key; the door reads it with DoorReadKey and echoes it with DoorWrite, as
// line input does. Measured: from the key's write to the echo's arrival.
void BM_KeyEchoLatencyTcp(benchmark::State& state) {
  int port = 0;
  const int listener = LoopbackListener(&port);
  LinuxPlatform platform{std::nullopt};
  SetPlatform(&platform);
  LineSpec spec;
  spec.kind = LineKind::kTcp;
  spec.host = "127.0.0.1";
  spec.port = port;
  std::thread door([&] {
    StartRemoteDoor(spec);
    try {
      for (;;) {
        const uint8_t c = DoorReadKey(TestDoor());
        if (c == kStop) break;
        const char ch = static_cast<char>(c);
        DoorWrite(TestDoor(), std::string_view(&ch, 1));
      }
    } catch (const ProgramEnd&) {
    }
    DoorCloseLine(TestDoor());
  });
  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  int one = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The status line and anything else sent before the first key.
  std::vector<double> us;
  us.reserve(100000);
  bool ok = caller >= 0;
  for (auto _ : state) {
    if (!ok) break;
    const auto t0 = std::chrono::steady_clock::now();
    char c = 'k';
    ok = write(caller, &c, 1) == 1 && ReadByte(caller, &c) && c == 'k';
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  const char stop = kStop;
  if (caller >= 0) {
    (void)!write(caller, &stop, 1);
  }
  door.join();
  if (caller >= 0) close(caller);
  close(listener);
  SetPlatform(nullptr);
  if (!ok) state.SkipWithError("the echo did not come back");
  if (!us.empty()) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
  }
}
BENCHMARK(BM_KeyEchoLatencyTcp)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Counts the writes that reach the real line (each one write() on a socket that takes it all).
class CountingLine : public Line {
 public:
  CountingLine(std::unique_ptr<Line> inner, int64_t* writes, int64_t* bytes)
      : inner_(std::move(inner)), writes_(writes), bytes_(bytes) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override { return inner_->ReadAvailable(buf, max); }
  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override {
    ++*writes_;
    const size_t w = inner_->Write(data, n, timeout_ms);
    *bytes_ += static_cast<int64_t>(w);
    return w;
  }
  bool Carrier() override { return inner_->Carrier(); }
  void SetParams(int32_t rate, int d, int p, int s) override { inner_->SetParams(rate, d, p, s); }
  int PollFd() const override { return inner_->PollFd(); }

 private:
  std::unique_ptr<Line> inner_;
  int64_t* writes_;
  int64_t* bytes_;
};

class CountingPlatform : public LinuxPlatform {
 public:
  CountingPlatform() : LinuxPlatform(std::nullopt) {}
  std::unique_ptr<Line> OpenLine(const LineSpec& spec, int com_port, std::string* error) override {
    auto line = LinuxPlatform::OpenLine(spec, com_port, error);
    if (!line) return nullptr;
    return std::make_unique<CountingLine>(std::move(line), &writes, &bytes);
  }
  int64_t writes = 0;
  int64_t bytes = 0;
};

void Drain(int fd) {
  char buf[65536];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

// The slot machine screen, the main menu and the title, each drawn and sent as the door sends it
// before its next wait.
void BM_ScreenBytesPerWrite(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  CountingPlatform platform;
  SetPlatform(&platform);
  LineSpec spec;
  spec.kind = LineKind::kFd;
  spec.fd = sv[1];
  StartRemoteDoor(spec);
  SerialFlush(TestDoor());
  Drain(sv[0]);
  platform.writes = platform.bytes = 0;
  for (auto _ : state) {
    DrawSlotMachine(TestDoor());
    DoorPresent(TestDoor());
    DrawMainMenuPlayer(TestDoor());
    DoorPresent(TestDoor());
    DrawTitleBanner(TestDoor());
    DoorPresent(TestDoor());
    Drain(sv[0]);
  }
  DoorCloseLine(TestDoor());
  close(sv[0]);
  SetPlatform(nullptr);
  state.counters["bytes_per_write"] =
      platform.writes > 0 ? static_cast<double>(platform.bytes) / static_cast<double>(platform.writes) : 0;
  state.counters["writes_per_screen"] =
      static_cast<double>(platform.writes) / static_cast<double>(std::max<int64_t>(1, state.iterations() * 3));
  state.counters["bytes_per_screen"] =
      static_cast<double>(platform.bytes) / static_cast<double>(std::max<int64_t>(1, state.iterations() * 3));
}
BENCHMARK(BM_ScreenBytesPerWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
