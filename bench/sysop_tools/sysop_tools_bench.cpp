// Each sysop command on a player file of 10,000 callers with 8 nodes in the door, timed as the sysop
// runs it: the whole `vellora` process from the shell to its exit (goal: under 50 ms), and the
// command's own work in-process beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/sysop_commands.h"
#include "records/data_files.h"
#include "records/player_record.h"
#include "records/presence.h"

// Static initialisation registers two benchmarks for each entry of the case table, one spawning
// the binary and one calling RunSysopCommand with the same arguments. Both kinds share one game
// directory, built at first use with its presences entered, so a case that changes the player file
// for good has to refill it. The season benchmark that must succeed builds a second directory with
// nobody in it.
extern char** environ;

namespace {

// Record numbers are int16_t, so more than 32768 players would wrap them, and the case table names
// callers 5000 and 9999, which must exist.
constexpr int kPlayers = 10000;
const std::string kBin = std::string(VELLORA_BIN_DIR) + "/vellora";

std::string CallerName(int i) { return "Caller Number " + std::to_string(i); }

class GameDir {
 public:
  explicit GameDir(int nodes_in) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellora-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so path_ can only be taken afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    Fill();
    SetDataDir(path_);
    for (int i = 0; i < nodes_in; ++i) {
      PresenceSlot slot;
      slot.Node = i + 1;
      // Nodes 1 to 8 get callers 7, 1007, up to 7007, so none of them is the caller a case removes
      // (5000) or changes (9999).
      slot.Name = CallerName(i * 1000 + 7);
      slot.RecordNo = static_cast<int16_t>(i * 1000 + 7);
      std::vector<PresenceSlot> vanished;
      nodes_.push_back(std::make_unique<NodePresence>());
      if (nodes_.back()->Enter(slot, &vanished)) std::abort();
    }
  }
  ~GameDir() {
    // The presences are destroyed while their directory still exists and is still the data
    // directory.
    nodes_.clear();
    SetDataDir(".");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The player file as it was, after a command that removes or resets.
  void Fill() const {
    // The fixed seed makes each refill write the same bytes, so every round starts from the same
    // file.
    std::mt19937 rng(1993);
    std::ofstream out(path_ + "/Vellora.Dat", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kPlayers; ++i) {
      PlayerRecord r;
      r.RecordNo = static_cast<int16_t>(i);
      r.Name = CallerName(i);
      r.Cash = static_cast<double>(rng() % 5000000);
      r.MinutesLeft = 30;
      r.LastPlayed = "07/01/93";
      uint8_t buf[kPlayerRecordSize];
      if (!EncodePlayerRecord(r, buf)) std::abort();
      out.write(reinterpret_cast<const char*>(buf), sizeof buf);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::unique_ptr<NodePresence>> nodes_;
};

// The constructor's SetDataDir is what points the in-process commands at this directory, so Dir()
// must be called before any of them runs.
GameDir& Dir() {
  static GameDir dir(8);
  return dir;
}

struct Case {
  const char* label;
  std::vector<std::string> args;  // the command first
  bool refill;                    // the command removes or resets: the file is put back untimed
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"players", {"--players"}, false},
      {"players_by_name", {"--players", "--by=name"}, false},
      {"player_show", {"--player", CallerName(9999)}, false},
      {"player_change", {"--player", CallerName(9999), "cash=+1", "minutes=+1"}, false},
      {"remove_player", {"--remove-player", CallerName(5000)}, true},
      {"who", {"--who"}, false},
      {"bulletins", {"--bulletins"}, false},
      {"scores_json", {"--scores-json"}, false},
  };
  return cases;
}

// Returns the exit code, or -1 when the spawn fails or the process does not exit normally.
int RunProcess(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv_s = {kBin};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argv_s, which must not grow or change from here until the spawn.
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Applied in the child before it executes the binary, so the benchmark's own working directory
  // stays put and a relative kBin would be looked up from `dir`.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, kBin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Command(benchmark::State& state, size_t which, bool whole_process) {
  const Case& c = Cases()[which];
  GameDir& dir = Dir();
  const std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
  for (auto _ : state) {
    int code = 0;
    if (whole_process) {
      code = RunProcess(c.args, dir.path());
    } else {
      std::string out, err;
      code = RunSysopCommand(c.args[0], rest, &out, &err);
      benchmark::DoNotOptimize(out);
    }
    if (code != 0) state.SkipWithError("the command failed");
    // Without this, the second round of remove_player would look for a caller the first had
    // already removed.
    if (c.refill) {
      state.PauseTiming();
      dir.Fill();
      state.ResumeTiming();
    }
  }
  state.counters["players"] = kPlayers;
}

void BM_NewSeasonRefused(benchmark::State& state) {
  GameDir& dir = Dir();
  for (auto _ : state) {
    // Exit code 1 is the refusal expected here; the player file then needs no refill.
    if (RunProcess({"--new-season"}, dir.path()) != 1) state.SkipWithError("a new season ran while nodes play");
  }
  state.SetLabel("8 nodes in the door");
}

// With nobody in the door: the copy of every file, the player file emptied, the jackpot, the top
// ten and the bulletins; the files are put back (untimed) for the next round.
void BM_NewSeason(benchmark::State& state) {
  GameDir& busy = Dir();  // its presences must not stand in the way here
  (void)busy;
  GameDir dir(0);
  for (auto _ : state) {
    if (RunProcess({"--new-season"}, dir.path()) != 0) state.SkipWithError("the new season failed");
    state.PauseTiming();
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.is_directory()) std::filesystem::remove_all(e.path());
    dir.Fill();
    state.ResumeTiming();
  }
  state.counters["players"] = kPlayers;
}

const int kRegistered = [] {
  for (size_t i = 0; i < Cases().size(); ++i) {
    benchmark::RegisterBenchmark((std::string("BM_Process/") + Cases()[i].label).c_str(), BM_Command, i, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_InProcess/") + Cases()[i].label).c_str(), BM_Command, i, false)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Process/new_season_refused", BM_NewSeasonRefused)->Unit(benchmark::kMillisecond);
  // Stays behind the in-process cases: its GameDir moves the data directory to itself, then to "."
  // when destroyed, and Dir() does not set it again.
  benchmark::RegisterBenchmark("BM_Process/new_season", BM_NewSeason)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
