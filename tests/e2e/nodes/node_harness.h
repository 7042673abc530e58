// Real vellora processes as the nodes of one board, all on one game directory: each node has its own
// drop directory and drop file, its sysop terminal (a pty) and its caller on a socket (--line=fd:N).
// The caller's screen is read through libvterm. Every wait is bounded and waits for what it checks.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "records/game_state_record.h"
#include "records/player_record.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace nodes {

inline const std::string kBin = std::string(VELLORA_BIN_DIR) + "/vellora";
// How long one step may take on a loaded machine; a working door answers in milliseconds.
constexpr int kPatienceMs = 30000;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A DOOR.SYS for a caller on COM1 at node `node`.
inline std::string DoorSys(const std::string& name, int node) {
  std::vector<std::string> lines = {"COM1:", "38400", "8", std::to_string(node), "38400", "Y", "Y", "Y", "Y", name,
                                    "Tulsa, OK", "555-0100", "555-0100", "PASSWORD", "20", "3", "12/20/26", "3600",
                                    "60", "GR", "25", "N", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                    "alias", "00:00", "Y"};
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

struct Node {
  std::string drop;  // the node's own directory: configuration and drop file
  PtyRunner door;
  int fd = -1;       // the caller's end of the line
  std::string got;   // what the caller received since the last Clear
  VtermScreen vt;

  ~Node() { HangUp(); }
  void HangUp() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Starts the door for this node's drop file `drop_name` (written into `drop`) with the game in
  // `game_dir`. Extra arguments (a seed) follow the line.
  bool Start(const std::string& game_dir, const std::string& bbs_type, const std::string& drop_name,
             const std::string& drop_bytes, const std::vector<std::string>& extra, std::string* error,
             int line_buffer = 0) {
    WriteFile(drop + "/door.cfg", bbs_type + "\r\n" + drop + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    WriteFile(drop + "/" + drop_name, drop_bytes);
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    ::fcntl(sv[0], F_SETFD, FD_CLOEXEC);  // the board's end stays here
    if (line_buffer > 0) {
      // A line that fills after a few screens, as a caller who stopped reading leaves it.
      ::setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &line_buffer, sizeof line_buffer);
      ::setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &line_buffer, sizeof line_buffer);
    }
    fd = sv[0];
    // The caller here answers no question about its terminal: asking would only cost a second.
    std::vector<std::string> args = {drop + "/door.cfg", "--line=fd:" + std::to_string(sv[1]), "--charset=cp437"};
    args.insert(args.end(), extra.begin(), extra.end());
    const bool ok = door.Start({.path = kBin, .args = args, .cwd = game_dir, .env = PtyRunner::BaseEnv()}, error);
    ::close(sv[1]);
    return ok;
  }

  void Send(const std::string& bytes) {
    if (fd >= 0) [[maybe_unused]] ssize_t n = ::write(fd, bytes.data(), bytes.size());
  }
  void Clear() { got.clear(); }

  // Reads the line (and the sysop's terminal, which must not fill) for up to `ms`.
  size_t ReadFor(int ms) {
    const size_t before = got.size();
    const int64_t end = NowMs() + ms;
    for (;;) {
      const int64_t left = end - NowMs();
      if (left <= 0 || fd < 0) break;
      pollfd p[2] = {{fd, POLLIN, 0}, {door.master_fd(), POLLIN, 0}};
      if (::poll(p, 2, static_cast<int>(std::min<int64_t>(left, 10))) <= 0) continue;
      if (p[1].revents) door.ReadFor(1);
      if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
      char buf[8192];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) {
        HangUp();  // the door is gone: nothing more will come
        break;
      }
      got.append(buf, static_cast<size_t>(n));
      vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    return got.size() - before;
  }
  template <typename Done>
  bool ReadUntilTrue(Done done, int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    while (!done()) {
      if (NowMs() >= end || fd < 0) return done();
      ReadFor(10);
    }
    return true;
  }
  bool ReadUntil(const std::string& needle, int ms = kPatienceMs) {
    return ReadUntilTrue([&] { return got.find(needle) != std::string::npos; }, ms);
  }
  bool ReadUntilShown(const std::string& text, int ms = kPatienceMs) {
    return ReadUntilTrue([&] { return vt.Contains(text); }, ms);
  }
  // Reads until nothing has come for `quiet_ms`.
  bool ReadUntilQuiet(int quiet_ms, int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    while (NowMs() < end && fd >= 0)
      if (ReadFor(quiet_ms) == 0) return true;
    return fd < 0;
  }

  bool MachineShown() const { return vt.RowText(19).find("S - Spin") != std::string::npos; }
  // The jackpot screen covers the machine and waits at its pause prompt ("[■] PAUSE [■]", the
  // letters' case animated).
  bool JackpotShown() const { return !MachineShown() && vt.RowText(23).find("[\xFE]") != std::string::npos; }
  // The cash field of the machine (row 18 from column 42) as a number; -1 when there is none.
  double ScreenCash() const {
    const std::string row = vt.RowText(18);
    if (row.size() < 42) return -1;
    std::string digits;
    for (char c : row.substr(41, 23)) {
      if (c >= '0' && c <= '9') digits += c;
      else if (c != ',' && !digits.empty()) break;
    }
    return digits.empty() ? -1 : std::stod(digits);
  }

  // From the door's start to the machine with a bet of `bet` in place.
  bool EnterMachine(int bet) {
    if (!ReadUntil("v1.4")) return false;
    Send("\r");
    if (!ReadUntil("Play Vellora")) return false;
    Send("P");
    if (!ReadUntil("MAXIMUM bet")) return false;
    Send("x");
    if (!ReadUntilShown("S - Spin")) return false;
    Clear();
    Send("B" + std::to_string(bet) + "\r");
    return ReadUntilTrue([&] { return ScreenCash() >= 0 && WaitingAtMachine(); });
  }
  // The machine waits for its next command: the cursor in the command field, nothing moving.
  bool WaitingAtMachine() {
    return MachineShown() && vt.CursorRow() == 17 && vt.CursorCol() == 46 && ReadFor(400) == 0;
  }
  // One spin, the jackpot screen passed when it comes. Returns the jackpot paid (0 for none), or
  // nothing when the spin never finished.
  std::optional<double> Spin() {
    const double before = ScreenCash();
    Clear();
    Send("S");
    if (!ReadUntil("Spin")) return std::nullopt;
    bool jackpot = false;
    const bool done = ReadUntilTrue([&] {
      if (JackpotShown()) return jackpot = true;
      return WaitingAtMachine();
    });
    if (!done) return std::nullopt;
    if (!jackpot) return 0.0;
    Send(" ");
    if (!ReadUntilTrue([&] { return WaitingAtMachine(); })) return std::nullopt;
    return ScreenCash() - before;
  }
  // From the machine to the end: Q, the end-of-play menu's Q (bulletins), the exit code.
  std::optional<int> Leave() {
    Send("Q");
    if (!ReadUntil("Quit to BBS")) return std::nullopt;
    Send("Q");
    return WaitExit();
  }
  std::optional<int> WaitExit(int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    for (;;) {
      if (auto code = door.WaitExit(10)) return code;
      if (NowMs() >= end) return std::nullopt;
      ReadFor(10);
    }
  }
};

inline std::vector<PlayerRecord> Players(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Vellora.Dat");
  std::vector<PlayerRecord> out;
  for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize)
    out.push_back(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return out;
}

inline GameState State(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Stats.Dat");
  return bytes.size() < kGameStateSize ? GameState{} : DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// What one node's caller did and saw.
struct Played {
  bool ok = false;
  std::string where;  // the step that did not finish
  int spins = 0;
  std::vector<double> jackpots;  // each jackpot paid
  double cash = -1;              // the cash the caller's screen showed last
  std::optional<int> code;
};

// From the machine, `spins` spins and the way out.
inline Played SpinAndLeave(Node& node, int spins) {
  Played p;
  for (int i = 0; i < spins; ++i) {
    const std::optional<double> paid = node.Spin();
    if (!paid) return p.where = "spin " + std::to_string(i + 1), p;
    ++p.spins;
    if (*paid > 0) p.jackpots.push_back(*paid);
  }
  p.cash = node.ScreenCash();
  p.code = node.Leave();
  p.ok = true;
  return p;
}

inline Played PlayAndLeave(Node& node, int spins) {
  if (!node.EnterMachine(10)) {
    Played p;
    return p.where = "machine", p;
  }
  return SpinAndLeave(node, spins);
}

// The whole game's books: the start jackpot, 50,000 for every spin, less what each jackpot took
// beyond the start amount it put back.
inline double ExpectedJackpot(const std::vector<Played>& played) {
  double j = 50000;
  for (const Played& p : played) {
    j += 50000.0 * p.spins;
    for (double paid : p.jackpots) j -= paid - 50000;
  }
  return j;
}

inline std::string Name(int i) { return "Node Caller " + std::string(1, static_cast<char>('A' + i)); }


// One node alone on a game directory of its own.
struct OneNode {
  TempDir game;
  Node node;

  void Start(uint64_t seed, int line_buffer = 0) {
    node.drop = game.path() + "/node1";
    std::string error;
    ASSERT_TRUE(node.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys("Jo Player", 1),
                           {"--seed=" + std::to_string(seed)}, &error, line_buffer))
        << error;
  }
  PlayerRecord Stored() const {
    const std::string bytes = ReadFile(game.path() + "/Vellora.Dat");
    return bytes.size() < kPlayerRecordSize ? PlayerRecord{}
                                            : DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  double StoredJackpot() const {
    const std::string bytes = ReadFile(game.path() + "/Stats.Dat");
    return bytes.size() < kGameStateSize ? -1 : DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data())).Jackpot;
  }
};

}  // namespace nodes
