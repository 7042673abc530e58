// Shared pieces of the records tests: a fresh data directory with fresh records and door state.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/game_records.h"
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
  RecordsTest() {
    ResetGameRecords();
    gRecords.DataDir = dir.path();
  }
  ~RecordsTest() override { ResetGameRecords(); }

  DoorHarness door;
  TempDir dir;
};
