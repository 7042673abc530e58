// The five reel windows of the slot machine: 12 x 7 tiles showing a symbol, or the blank tile while
// the reels spin.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/outcomes.h"

struct Door;
struct Visit;

// Not a Symbol: DrawSymbol's argument for the blank tile.
constexpr int kBlankTile = -1;

constexpr int kReelCount = 5;
constexpr int kReelRow = 6;
// Column of reel 1-5's top-left cell (row kReelRow).
int ReelColumn(int reel);

// Paints the tile of `symbol` (0-5, or kBlankTile) with its top-left cell at (col, row). Leaves the
// cursor after the tile's bottom row and the colour at black on light grey.
void DrawSymbol(Door& door, int symbol, int col, int row);

// A random symbol other than the two exclusions (a number outside 0-5 excludes nothing), drawn on
// reel 1-5. Returns the symbol drawn.
int DrawRandomSymbol(Visit& visit, int reel, int exclusion_a, int exclusion_b);

// The blank tile on reels 1 to 5 in turn, 300 ms after each.
void BlankReels(Door& door);

// The 12 cells of one tile row (0-6) of `symbol` (or kBlankTile); for tests and benchmarks.
struct TileCell {
  uint8_t ch;
  uint8_t attr;
};
const std::array<TileCell, 12>& SymbolRowCells(int symbol, int tile_row);
