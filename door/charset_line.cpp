#include "door/charset_line.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace {

constexpr uint8_t kEsc = 27;
// A report's numbers have at most this many digits; anything longer is the caller's typing.
constexpr size_t kMaxReportDigits = 4;
// While asking, at most this much of the caller's typing is held; the rest waits on the line.
constexpr size_t kMaxHeld = 4096;
// A character cut in two by a closing line is given this long to go out whole.
constexpr int kCloseFlushMs = 100;

enum class Match { kNo, kPartial, kFull };

// Whether `s` from `at` is a cursor position report (its length in *len) or may still become one.
Match MatchReport(std::string_view s, size_t at, size_t* len, CursorReport* report) {
  size_t i = at + 1;
  if (i == s.size()) return Match::kPartial;
  if (s[i++] != '[') return Match::kNo;
  int numbers[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    size_t digits = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
      if (++digits > kMaxReportDigits) return Match::kNo;
      numbers[k] = numbers[k] * 10 + (s[i] - '0');
    }
    if (i == s.size()) return Match::kPartial;
    if (digits == 0 || s[i++] != (k == 0 ? ';' : 'R')) return Match::kNo;
  }
  *len = i - at;
  *report = CursorReport{numbers[0], numbers[1]};
  return Match::kFull;
}

}  // namespace

void AppendCallerUtf8(uint8_t byte, std::string* out) {
  switch (byte) {
    case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 27:
      out->push_back(static_cast<char>(byte));
      return;
    default:
      break;
  }
  AppendUtf8(Cp437ToUnicode(byte), out);
}

CharsetLine::CharsetLine(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

CharsetLine::~CharsetLine() { FlushOwed(kCloseFlushMs); }

bool CharsetLine::FlushOwed(int timeout_ms) {
  if (owed_.empty()) return true;
  const size_t w = inner_->Write(reinterpret_cast<const uint8_t*>(owed_.data()), owed_.size(), timeout_ms);
  owed_.erase(0, w);
  return owed_.empty();
}

size_t CharsetLine::Write(const uint8_t* data, size_t n, int timeout_ms) {
  size_t done = 0;
  // The rest of a character the line took only part of goes first, so nothing is cut in the
  // middle; once it is out, that character counts as sent.
  if (!owed_.empty()) {
    if (!FlushOwed(timeout_ms)) return 0;
    if (owed_for_ >= 0 && n > 0 && data[0] == owed_for_) done = 1;
    owed_for_ = -1;
  }
  if (done == n) return done;
  if (!utf8_) return done + inner_->Write(data + done, n - done, timeout_ms);
  std::string wire;
  wire.reserve((n - done) * 2);
  for (size_t i = done; i < n; ++i) AppendCallerUtf8(data[i], &wire);
  const size_t sent = inner_->Write(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), timeout_ms);
  // Count the door's bytes whose characters went out whole; one cut short owes the rest of itself
  // and is counted when that has gone.
  std::string one;
  for (size_t pos = 0; done < n && pos < sent; ++done) {
    one.clear();
    AppendCallerUtf8(data[done], &one);
    if (pos + one.size() > sent) {
      owed_.assign(one, sent - pos, std::string::npos);
      owed_for_ = data[done];
      break;
    }
    pos += one.size();
  }
  return done;
}

bool CharsetLine::WriteRaw(std::string_view bytes, int timeout_ms) {
  owed_.append(bytes);
  return FlushOwed(timeout_ms);
}

void CharsetLine::Fill(size_t max) {
  uint8_t chunk[512];
  while (max > 0) {
    const size_t got = inner_->ReadAvailable(chunk, std::min(max, sizeof chunk));
    if (got == 0) return;
    max -= got;
    if (!asking_) {
      raw_.append(reinterpret_cast<const char*>(chunk), got);
      continue;
    }
    scan_.append(reinterpret_cast<const char*>(chunk), got);
    size_t i = 0;
    while (i < scan_.size()) {
      if (static_cast<uint8_t>(scan_[i]) != kEsc) {
        raw_.push_back(scan_[i++]);
        continue;
      }
      size_t len = 0;
      CursorReport report;
      const Match m = MatchReport(scan_, i, &len, &report);
      if (m == Match::kPartial) break;
      if (m == Match::kFull) {
        reports_.push_back(report);
        i += len;
      } else {
        raw_.push_back(scan_[i++]);
      }
    }
    scan_.erase(0, i);
  }
}

size_t CharsetLine::Decode(uint8_t* buf, size_t max) {
  size_t out = 0, used = 0;
  if (!utf8_) {
    out = used = std::min(max, raw_.size());
    std::copy_n(raw_.begin(), out, buf);
  } else {
    while (used < raw_.size() && out < max) {
      char32_t cp = 0;
      bool again = false;
      const auto result = decoder_.Feed(static_cast<uint8_t>(raw_[used]), &cp, &again);
      if (!again) ++used;
      if (result != Utf8Decoder::Result::kDone) continue;  // more to come, or not UTF-8: dropped
      if (cp < 0x80) {
        buf[out++] = static_cast<uint8_t>(cp);  // ASCII, control bytes and escape sequences as sent
        continue;
      }
      // A character only where it is one of the PC's above ASCII: the look-alikes of control bytes
      // (XOFF among them) are nothing anyone types, and what has no code page 437 form is dropped.
      const int b = Cp437FromUnicode(cp);
      if (b >= 0x80) buf[out++] = static_cast<uint8_t>(b);
    }
  }
  raw_.erase(0, used);
  return out;
}

size_t CharsetLine::ReadAvailable(uint8_t* buf, size_t max) {
  // Code page 437 with nothing held: the caller's bytes as they come.
  if (!utf8_ && !asking_ && raw_.empty()) return inner_->ReadAvailable(buf, max);
  size_t out = Decode(buf, max);
  // Never more raw bytes than room is left: they decode to at most as many, so all that is read
  // is handed out now and nothing waits here unseen by the door's poll.
  while (out < max) {
    const size_t before = raw_.size() + scan_.size();
    Fill(max - out);
    if (raw_.size() + scan_.size() == before) break;
    out += Decode(buf + out, max - out);
  }
  return out;
}

bool CharsetLine::ReportWaiting() {
  asking_ = true;
  if (raw_.size() < kMaxHeld) Fill(kMaxHeld - raw_.size());
  return !reports_.empty();
}

std::optional<CursorReport> CharsetLine::TakeReport() {
  if (!ReportWaiting()) return std::nullopt;
  const CursorReport r = reports_.front();
  reports_.pop_front();
  return r;
}

void CharsetLine::EndQuestions() {
  asking_ = false;
  raw_ += scan_;
  scan_.clear();
  reports_.clear();
}
