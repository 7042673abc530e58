// Shared pieces of the records tests: a fresh data directory with fresh records and door state.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/player_file.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VELLORA_FIXTURES) + "/records/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class RecordsTest : public ::testing::Test {
 protected:
  RecordsTest() { SetDataDir(dir.path()); }
  ~RecordsTest() override { SetDataDir("."); }

  // The caller's record found or made and kept as the current player, as a visit keeps it.
  PlayerFindResult FindCallerRecord(const std::string& caller_name) {
    PlayerFindResult found = FindOrCreatePlayer(caller_name);
    KeepFoundPlayer(found, records);
    return found;
  }

  // The player file started over with the caller's record, kept as the current player.
  RecordError RestartPlayersWith(const std::string& caller_name) {
    const PlayerFindResult restarted = RestartPlayerFile(caller_name);
    KeepFoundPlayer(restarted, records);
    return restarted.error;
  }

  DoorHarness door;
  TempDir dir;
  GameRecords records;  // what one node holds; a test starts from a fresh one
};
