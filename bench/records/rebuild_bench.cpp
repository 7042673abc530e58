// The high-score rebuild over a full player file (32,767 callers), as the end of every visit runs it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/high_scores.h"
#include "records/player_file.h"

namespace {

class PlayerDir {
 public:
  PlayerDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::mt19937 rng(1993);
    std::ofstream out(path_ + "/Vellora.Dat", std::ios::binary);
    for (int16_t i = 0; i < kMaxPlayers; ++i) {
      PlayerRecord r;
      r.RecordNo = i;
      r.Name = "Caller Number " + std::to_string(i);
      r.Cash = static_cast<double>(rng() % 5000000);  // most players beat the built-in table
      r.MinutesLeft = 30;
      r.LastPlayed = "07/01/93";
      uint8_t buf[kPlayerRecordSize];
      if (!EncodePlayerRecord(r, buf)) std::abort();
      out.write(reinterpret_cast<const char*>(buf), sizeof buf);
    }
  }
  ~PlayerDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_RebuildHighScores32767(benchmark::State& state) {
  PlayerDir dir;
  GameRecords records;
  SetDataDir(dir.path());
  for (auto _ : state) {
    RebuildHighScores(records);
    benchmark::DoNotOptimize(records.HighScores);
  }
  if (records.PlayerCount != kMaxPlayers) state.SkipWithError("not every player was read");
  state.counters["players"] = records.PlayerCount;
  SetDataDir(".");
}
BENCHMARK(BM_RebuildHighScores32767)->Unit(benchmark::kMillisecond);

void BM_FindOrCreateLastOf32767(benchmark::State& state) {
  PlayerDir dir;
  GameRecords records;
  SetDataDir(dir.path());
  for (auto _ : state) {
    KeepFoundPlayer(FindOrCreatePlayer("Caller Number 32766"), records);  // the search runs through the whole file
    benchmark::DoNotOptimize(records.Player);
  }
  SetDataDir(".");
}
BENCHMARK(BM_FindOrCreateLastOf32767)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
