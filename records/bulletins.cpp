#include "records/bulletins.h"

#include <vector>

#include "platform/files.h"
#include "records/bulletin_headers.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "termutil/format.h"

namespace {

constexpr const char* kEnd = "\r\n";
const std::string kGreyBlank = "\x1b[47m \x1b[40m";
const std::string kRimLeft = "\x1b[0;1;30;47m\xDD\x1b[40m";    // ▌
const std::string kRimRight = "\x1b[0;1;30;47m\xDE\x1b[40m";   // ▐

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The table's frame, `indent` columns in, `inner` columns between the rims.
std::string TopEdge(int indent, int inner) {
  return std::string(indent, ' ') + kGreyBlank + Repeat("\x1b[0;1;30;47m\xDC\x1b[40m", inner + 3) + kGreyBlank;
}
std::string EmptyLine(int indent, int inner) {
  return std::string(indent, ' ') + kGreyBlank + kRimLeft + std::string(inner, ' ') + " " + kRimRight + kGreyBlank;
}
std::string BottomEdge(int indent, int inner) {
  return std::string(indent, ' ') + kGreyBlank + Repeat("\x1b[0;1;30;47m\xDF\x1b[40m", inner + 3) + kGreyBlank +
         "\x1b[0m\x1b[255D";
}

std::string Padded(std::string_view name, size_t width) {
  std::string s = BulletinText(name, width);
  s.resize(width, ' ');
  return s;
}

RecordError Write(const char* name, const std::string& bytes) {
  bool exists = false;
  const std::string path = DataFilePath(name, &exists);
  // Each process writes its own new copy under a name made for it alone (node numbers repeat: every
  // DORINFO1.DEF caller is node 1), so callers leaving at once never share one, and a copy left by a
  // killed node stops nobody.
  FileHandle file;
  std::string temp;
  int err = CreateTempBeside(path, &file, &temp);
  if (err != 0) return RecordError::Of("create", path, err);
  auto fail = [&](const char* operation, int e) {
    file.Close();
    RemoveFile(temp);
    return RecordError::Of(operation, path, e);
  };
  if (exists) CopyFileMode(path, file);  // best effort: the board may read it as another user
  if ((err = WriteAt(file, 0, bytes.data(), bytes.size())) != 0) return fail("write", err);
  if ((err = SyncFile(file)) != 0) return fail("write", err);
  if ((err = file.Close()) != 0) return fail("close", err);
  if ((err = RenameFile(temp, path)) != 0) return fail("replace", err);
  SyncDirectory(DataDir());
  return {};
}

}  // namespace

std::string BulletinText(std::string_view text, size_t width) {
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 32 || b == 127) continue;
    if (out.size() == width) break;
    out += ch;
  }
  return out;
}

std::string TopTenBulletinText(const HighScoreTable& table) {
  // Header: the top of a panel (columns 8-66) with "Vellora Top Ten" in a raised box.
  std::vector<std::string> lines = TopTenHeaderLines();
  lines.back() += "\x1b[0m";

  lines.push_back(TopEdge(7, 54));
  lines.push_back(EmptyLine(7, 54));
  for (size_t i = 0; i < kHighScorePlaces; ++i) {
    const int place = static_cast<int>(i) + 1;
    const std::string colour = place == 1 ? "\x1b[0;1;29m" : "\x1b[0;1;34m";
    std::string amount = FormatNumber(table.Amounts[i], 10);
    InsertCommas(amount);
    lines.push_back(std::string(7, ' ') + kGreyBlank + kRimLeft + (place < 10 ? "  " : " ") + "\x1b[0;1m" +
                    std::to_string(place) + " " + colour + Padded(table.Names[i], 30) + "\x1b[0;1;33m $ " +
                    colour + PadLeft(amount, 16) + "  " + kRimRight + kGreyBlank);
  }
  lines.push_back(EmptyLine(7, 54));
  lines.push_back(BottomEdge(7, 54));

  std::string out;
  for (const std::string& l : lines) out += l + kEnd;
  return out;
}

std::string BillionsBulletinText(const HallOfFameTable& table) {
  // Header: row 1 empty, then the top of a panel (columns 12-65) with the two title lines.
  std::vector<std::string> lines = {"\x1b[40m"};
  for (const std::string& l : BillionsHeaderLines()) lines.push_back(l);
  lines.back() += "\x1b[0m\x1b[255D";

  lines.push_back(TopEdge(11, 49));
  lines.push_back(EmptyLine(11, 49));
  for (size_t i = 0; i < kHallOfFameEntries; ++i) {
    lines.push_back(std::string(11, ' ') + kGreyBlank + kRimLeft + "  \x1b[0;1m" + std::to_string(i + 1) + " " +
                    "\x1b[0;1;34m" + Padded(table.Names[i], 30) + "\x1b[0;1;33m on \x1b[0;1;34m" +
                    PadLeft(BulletinText(table.Dates[i], 10), 10) + "  " + kRimRight + kGreyBlank);
  }
  lines.push_back(EmptyLine(11, 49));
  lines.push_back(BottomEdge(11, 49));

  std::string out;
  for (const std::string& l : lines) out += l + kEnd;
  return out;
}

RecordError WriteTopTenBulletin(const HighScoreTable& table) {
  return Write(kTopTenBulletinName, TopTenBulletinText(table));
}

RecordError WriteBillionsBulletin(const HallOfFameTable& table) {
  return Write(kBillionsBulletinName, BillionsBulletinText(table));
}
