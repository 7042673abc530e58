// The caller's character set on their line. The door, its model of the caller's screen and its
// frames are all code page 437; a caller whose terminal decodes UTF-8 gets each glyph as its
// Unicode character, and their keys come back as code page 437. The wrapper sits outside any
// telnet layer, so a doubled 0xFF is doubled after translation, and telnet is taken out before
// the caller's UTF-8 is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/platform.h"

// The UTF-8 a code page 437 byte is sent as. The control bytes the door sends (NUL, BEL, BS, TAB,
// LF, FF, CR, ESC) and plain ASCII stay themselves; every other byte is its glyph.
void AppendCallerUtf8(uint8_t byte, std::string* out);

// A cursor position report, ESC [ row ; col R.
struct CursorReport {
  int row = 0;
  int col = 0;
};

class CharsetLine : public Line {
 public:
  explicit CharsetLine(std::unique_ptr<Line> inner);
  ~CharsetLine() override;
  CharsetLine(const CharsetLine&) = delete;
  CharsetLine& operator=(const CharsetLine&) = delete;

  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }

  size_t ReadAvailable(uint8_t* buf, size_t max) override;
  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override;
  bool Carrier() override { return inner_->Carrier(); }
  void SetParams(int32_t rate, int data_bits, int parity, int stop_bits) override {
    inner_->SetParams(rate, data_bits, parity, stop_bits);
  }
  int PollFd() const override { return inner_->PollFd(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  int64_t OutputQueued(bool* exact) override { return inner_->OutputQueued(exact); }

  // --- Asking the terminal. While a question is open, cursor reports are taken out of what the
  // caller sends and everything else is kept, in order, for the door.
  // Sends bytes as they are; false when the line did not take them all within timeout_ms.
  bool WriteRaw(std::string_view bytes, int timeout_ms);
  // Reads what has arrived and says whether a report is in it.
  bool ReportWaiting();
  // Reads what has arrived and returns the first report in it, if any.
  std::optional<CursorReport> TakeReport();
  // No more answers are awaited: a report begun but not finished is the caller's bytes after all.
  void EndQuestions();

 private:
  bool FlushOwed(int timeout_ms);
  // Moves what the inner line has into raw_ (at most `max` bytes), while a question is open
  // taking reports out into reports_.
  void Fill(size_t max);
  size_t Decode(uint8_t* buf, size_t max);

  std::unique_ptr<Line> inner_;
  bool utf8_ = false;
  std::string owed_;       // the rest of a character the line took only part of, or a question
  int owed_for_ = -1;      // the door's byte that character is
  std::string raw_;        // the caller's bytes, not yet decoded
  std::string scan_;       // bytes read while asking that may still be the start of a report
  std::deque<CursorReport> reports_;
  bool asking_ = false;
  Utf8Decoder decoder_;
};
