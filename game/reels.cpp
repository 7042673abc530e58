#include "game/reels.h"

#include <array>
#include <string_view>
#include <vector>

#include "door/input.h"
#include "door/output.h"
#include "game/random.h"
#include "game/visit_state.h"
#include "screens/drawing.h"
#include "termutil/prompts.h"

namespace {

constexpr int kTileCols = 12;
constexpr int kTileRows = 7;
constexpr int kBlankIndex = kSymbolCount;  // the blank tile's place in the tables below

struct Piece {
  std::string_view text;
  uint8_t attr;
};
using TileRow = std::vector<Piece>;

constexpr uint8_t W = Attr(15, 7), K = Attr(0, 7), G = Attr(2, 7), R = Attr(4, 7), M = Attr(5, 7),
                  B = Attr(6, 7), Y = Attr(14, 7), D = Attr(8, 7);

const TileRow kEmpty = {{"│          ", W}, {"│", K}};

// Rows 1-5 of each figure, pieces left to right; rows 0 and 6 are the frame, the same for all.
TileRow Figure(int tile, int row) {
  switch (tile) {
    case Cherry: {
      const TileRow rows[5] = {
          {{"│", W}, {"       ", K}, {"┬", G}, {"  │", K}},
          {{"│  ", W}, {"▄▄", R}, {"┌┬─┘", G}, {"  │", K}},
          {{"│ ", W}, {"████", R}, {"└", G}, {"▄▄", R}, {"  │", K}},
          {{"│  ", W}, {"▀▀ ████", R}, {" │", K}},
          {{"│      ", W}, {"▀▀", R}, {"  │", K}},
      };
      return rows[row - 1];
    }
    case Lemon: {
      const TileRow rows[5] = {
          kEmpty,
          {{"│  ", W}, {"▄▄▄▄▄▄", Y}, {"  │", K}},
          {{"│ ", W}, {"████████", Y}, {" │", K}},
          {{"│  ", W}, {"▀▀▀▀▀▀", Y}, {"  │", K}},
          kEmpty,
      };
      return rows[row - 1];
    }
    case Plum:
    case Orange: {
      const uint8_t c = tile == Plum ? M : B;
      const TileRow rows[5] = {
          tile == Plum ? TileRow{{"│    ", W}, {"┌─┘", G}, {"   │", K}} : kEmpty,
          {{"│  ", W}, {"▄████▄", c}, {"  │", K}},
          {{"│ ", W}, {"████████", c}, {" │", K}},
          {{"│  ", W}, {"▀████▀", c}, {"  │", K}},
          kEmpty,
      };
      return rows[row - 1];
    }
    case Bell: {
      const TileRow rows[5] = {
          kEmpty,
          {{"│   ", W}, {"▄██▄", Y}, {"   │", K}},
          {{"│  ", W}, {"██████", Y}, {"  │", K}},
          {{"│ ", W}, {"████████", Y}, {" │", K}},
          {{"│    ", W}, {"▀", D}, {"     │", K}},
      };
      return rows[row - 1];
    }
    case Bar: {
      const TileRow rows[5] = {
          kEmpty,
          {{"│ ", W}, {"████████", D}, {" │", K}},
          {{"│ ", W}, {"▄▄▄▄▄▄▄▄", D}, {" │", K}},
          {{"│ ", W}, {"▄▄▄▄▄▄▄▄", D}, {" │", K}},
          {{"│ ", W}, {"▀▀▀▀▀▀▀▀", D}, {" │", K}},
      };
      return rows[row - 1];
    }
    default:
      return kEmpty;
  }
}

TileRow PiecesOf(int tile, int row) {
  if (row == 0) return {{"┌──────────", W}, {"┐", K}};
  if (row == kTileRows - 1) return {{"└", W}, {"──────────┘", K}};
  return Figure(tile, row);
}

// Each tile row as its 12 cells.
using TileCells = std::array<std::array<std::array<TileCell, kTileCols>, kTileRows>, kSymbolCount + 1>;

TileCells BuildTiles() {
  TileCells out;
  for (int tile = 0; tile <= kSymbolCount; ++tile) {
    for (int row = 0; row < kTileRows; ++row) {
      Canvas c;
      int col = 1;
      for (const Piece& p : PiecesOf(tile, row)) col = c.Text(col, 1, p.text, p.attr);
      for (int k = 0; k < kTileCols; ++k) out[tile][row][k] = TileCell{c.At(k + 1, 1).ch, c.At(k + 1, 1).attr};
    }
  }
  return out;
}

const TileCells& Tiles() {
  static const TileCells tiles = BuildTiles();
  return tiles;
}

int TileIndex(int symbol) { return symbol >= 0 && symbol < kSymbolCount ? symbol : kBlankIndex; }

}  // namespace

int ReelColumn(int reel) { return 5 + 15 * (reel - 1); }

const std::array<TileCell, 12>& SymbolRowCells(int symbol, int tile_row) {
  return Tiles()[TileIndex(symbol)][tile_row];
}

void DrawSymbol(Door& door, int symbol, int col, int row) {
  const auto& tile = Tiles()[TileIndex(symbol)];
  DoorUpdate update(door);  // the caller gets only the cells that change
  for (int k = 0; k < kTileRows; ++k)
    for (int i = 0; i < kTileCols; ++i) DoorPaintCell(door, col + i, row + k, tile[k][i].ch, tile[k][i].attr);
  // Where writing the tile's last row would have left them.
  DoorGotoXY(door, col + kTileCols, row + kTileRows - 1);
  DoorSetColor(door, K & 15, K >> 4);
}

int DrawRandomSymbol(Visit& visit, int reel, int exclusion_a, int exclusion_b) {
  int s;
  do {
    s = RandomBelow(visit.random.engine, kSymbolCount);
  } while (s == exclusion_a || s == exclusion_b);
  DrawSymbol(visit.door, s, ReelColumn(reel), kReelRow);
  return s;
}

void BlankReels(Door& door) {
  for (int reel = 1; reel <= kReelCount; ++reel) {
    DrawSymbol(door, kBlankTile, ReelColumn(reel), kReelRow);
    DoorDelay(door, 300);
  }
}
