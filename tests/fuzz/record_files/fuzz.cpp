// A visit's record steps over data files made of arbitrary bytes: the player file, Stats.Dat,
// HighScor.Dat and Hallfame.Dat. Fatal reports and start-up stops are fine; crashes are not.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/ending.h"
#include "records/data_files.h"
#include "records/game_state.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"

namespace {

// One scratch directory for the whole run, removed at the end. In memory where the machine has a
// memory file system: the steps write each file whole and sync it, and a disk's syncs would
// otherwise take nearly all of every input's time.
std::filesystem::path ScratchParent() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ec;
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

struct Scratch {
  Scratch() {
    std::string pattern = (ScratchParent() / "vellora-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const std::string& ScratchDir() {
  static const Scratch scratch;
  return scratch.path;
}

// Takes the next piece: a length (its own width in bytes) and then that many bytes, or what is left.
std::string Take(const uint8_t*& data, size_t& size, int width) {
  size_t len = 0;
  for (int i = 0; i < width && size > 0; ++i, ++data, --size) len |= static_cast<size_t>(*data) << (8 * i);
  len = std::min(len, size);
  std::string piece(reinterpret_cast<const char*>(data), len);
  data += len;
  size -= len;
  return piece;
}

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(ScratchDir() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Put("Vellora.Dat", Take(data, size, 2));
  Put("Stats.Dat", Take(data, size, 1));
  Put("HighScor.Dat", Take(data, size, 2));
  Put("Hallfame.Dat", std::string(reinterpret_cast<const char*>(data), size));
  GameRecords records;
  SetDataDir(ScratchDir());
  std::mt19937 rng(1);
  try {
    CountPlayers();
    KeepFoundPlayer(FindOrCreatePlayer("Red Fox"), records);
    KeepLoadedGameState(LoadGameState(), records);
    DailyRoll(records, "07/04/93", rng);
    PlayerDailyRefresh(records, "07/04/93");
    LoadHighScores(records);
    LoadHallOfFame(records);
    SetBellsFlag(records);
    RebuildHighScores(records);
    AddHallOfFameMember(records);
    WritePlayer(records.Player);
    SaveHighScores(records);
    ChangeGameState(records, [](GameState& s) {
      s.Jackpot += 1;
      return true;
    });
  } catch (const RunTimeError&) {
  } catch (const ProgramEnd&) {
  }
  SetDataDir(".");
  return 0;
}
