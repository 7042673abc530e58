// Several nodes spinning on one game directory: each spin's store is a locked read-modify-write of
// Stats.Dat (the jackpot's rise) and of the caller's record. Reported for 1, 8 and 32 nodes (forked
// processes, no reels or screens): spins stored per second in all, and the time one spin's store
// takes (median and 99th percentile). A second benchmark times what is done while the Stats.Dat
// lock is held: read, change, write of the 44-byte record.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/player_file.h"

namespace {

using Clock = std::chrono::steady_clock;

class GameDir {
 public:
  GameDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellora-nodes-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~GameDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

// One node: its caller found or made, then `spins` stores as a spin makes them. Sends each store's
// time in microseconds down `out`. `whole_saves`: the way a node stored before the transactions
// (its whole copy of the game state and its record written back), for comparison.
[[noreturn]] void RunNode(const std::string& dir, int node, int spins, int out, bool whole_saves) {
  GameRecords records;
  SetDataDir(dir);
  const PlayerFindResult found = FindOrCreatePlayer("Bench Caller " + std::to_string(node));
  if (found.error) _exit(2);
  KeepFoundPlayer(found, records);
  std::vector<double> us;
  us.reserve(static_cast<size_t>(spins));
  for (int i = 0; i < spins; ++i) {
    const auto t0 = Clock::now();
    records.Player.Cash -= 10;
    if (whole_saves) {
      records.State.Jackpot += 50000;
      if (WritePlayer(records.Player)) _exit(2);
      // The whole record as this node holds it, over whatever another node stored meanwhile.
      const GameState mine = records.State;
      ChangeGameState(records, [&](GameState& s) {
        s = mine;
        return true;
      });
    } else {
      ChangeGameState(records, [](GameState& s) {
        s.Jackpot += 50000;
        return true;
      });
      if (StorePlayer(records).error) _exit(2);
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  const auto* p = reinterpret_cast<const char*>(us.data());
  size_t left = us.size() * sizeof(double);
  while (left > 0) {
    const ssize_t w = ::write(out, p, left);
    if (w <= 0) _exit(3);
    p += w;
    left -= static_cast<size_t>(w);
  }
  _exit(0);
}

void BM_NodesStoringSpins(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const bool whole_saves = state.range(1) == 0;
  constexpr int kSpins = 400;
  double lost = 0;
  std::vector<double> all;
  double seconds = 0;
  for (auto _ : state) {
    GameDir dir;
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    const auto start = Clock::now();
    for (int n = 0; n < nodes; ++n) {
      int fds[2];
      if (::pipe(fds) != 0) std::abort();
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        RunNode(dir.path(), n, kSpins, fds[1], whole_saves);
      }
      ::close(fds[1]);
      pids.push_back(pid);
      pipes.push_back(fds[0]);
    }
    for (int fd : pipes) {
      std::vector<double> got(kSpins);
      auto* p = reinterpret_cast<char*>(got.data());
      size_t want = got.size() * sizeof(double);
      while (want > 0) {
        const ssize_t r = ::read(fd, p, want);
        if (r <= 0) break;
        p += r;
        want -= static_cast<size_t>(r);
      }
      ::close(fd);
      all.insert(all.end(), got.begin(), got.end());
    }
    for (pid_t pid : pids) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a node failed");
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    GameRecords records;
    SetDataDir(dir.path());
    KeepLoadedGameState(LoadGameState(), records);
    const double rises = static_cast<double>(nodes) * kSpins * 50000;
    lost += (rises - (records.State.Jackpot - 50000)) / rises;
  }
  state.counters["spins_per_s"] = static_cast<double>(nodes) * kSpins * static_cast<double>(state.iterations()) / seconds;
  state.counters["store_median_us"] = Percentile(all, 0.5);
  state.counters["store_p99_us"] = Percentile(all, 0.99);
  state.counters["rises_lost_pct"] = 100 * lost / static_cast<double>(state.iterations());
}
// Second argument: 1 the transactions, 0 the whole saves of before.
BENCHMARK(BM_NodesStoringSpins)
    ->ArgsProduct({{1, 8, 32}, {1, 0}})
    ->ArgNames({"nodes", "transactions"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The part of a jackpot change done under the exclusive lock of Stats.Dat.
void BM_StatsLockHeld(benchmark::State& state) {
  GameDir dir;
  GameRecords records;
  SetDataDir(dir.path());
  ChangeGameState(records, [](GameState&) { return true; });  // the file made
  FileHandle file;
  if (OpenFile(dir.path() + "/Stats.Dat", OpenMode::kReadWrite, &file) != 0) std::abort();
  std::vector<double> held;
  for (auto _ : state) {
    FileLock lock;
    if (LockFile(file, LockKind::kExclusive, &lock) != 0) std::abort();
    const auto t0 = Clock::now();
    uint8_t buf[kGameStateSize];
    size_t got = 0;
    ReadAt(file, 0, buf, sizeof buf, &got);
    GameState s = DecodeGameState(buf);
    s.Jackpot += 50000;
    EncodeGameState(s, buf);
    WriteAt(file, 0, buf, sizeof buf);
    held.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    lock.Release();
  }
  state.counters["held_median_us"] = Percentile(held, 0.5);
  state.counters["held_p99_us"] = Percentile(held, 0.99);
}
BENCHMARK(BM_StatsLockHeld)->Unit(benchmark::kMicrosecond);

}  // namespace
