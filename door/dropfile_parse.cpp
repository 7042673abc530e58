// The text drop files, read the way the door has always read them: line by line, text lines
// taken whole, number lines read as one token that may come after blank lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/dropfiles.h"

#include "platform/numbers.h"

namespace {

constexpr char kEndOfFile = 26;
constexpr size_t kMaxText = 255;

int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// A number token: optional sign, then decimal digits or "$" and up to 8 hexadecimal digits (as
// bits), the whole token. Decimal values outside 32 bits are an error.
bool ParseNumberToken(std::string_view t, int32_t* out) {
  constexpr NumberSyntax kToken{false, true, true, 8, 2147483647, false};
  NumberValue v;
  if (!ParseNumber(t, kToken, &v)) return false;
  *out = v.AsInt32();
  return true;
}

// Reads a drop file line by line. An end-of-file byte ends the file; lines end in CR LF, LF or CR.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : data_(bytes.substr(0, bytes.find(kEndOfFile))) {}

  // The line up to its end (at most 255 bytes; the rest of a longer line is passed over).
  // Past the end: an empty text.
  std::string Text() {
    size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    std::string line(data_.substr(start, std::min(pos_ - start, kMaxText)));
    EndLine();
    return line;
  }

  void Skip() { Text(); }
  void Skip(int lines) {
    for (int i = 0; i < lines; ++i) Skip();
  }

  // Blanks and line ends are passed over, then one token up to the next byte of 32 or less must
  // be a number; the rest of its line is passed over. Nothing left gives 0.
  bool Number(int32_t* out) {
    while (pos_ < data_.size() && static_cast<uint8_t>(data_[pos_]) <= 32) ++pos_;
    size_t start = pos_;
    while (pos_ < data_.size() && static_cast<uint8_t>(data_[pos_]) > 32) ++pos_;
    if (start == pos_) {
      *out = 0;
      return true;
    }
    if (!ParseNumberToken(data_.substr(start, pos_ - start), out)) return false;
    while (pos_ < data_.size() && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    EndLine();
    return true;
  }

 private:
  void EndLine() {
    if (pos_ >= data_.size()) return;
    if (data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (data_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string_view data_;
  size_t pos_ = 0;
};

// The port named by a line such as "COM2:" or "COM2": its fourth character as a digit.
int16_t PortFromText(const std::string& line) {
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<int16_t>(line[3] - '0');
}

// Each Number* below stores its value only when the read succeeded.
bool Number32(LineReader& in, int32_t* field) {
  int32_t v;
  if (!in.Number(&v)) return false;
  *field = v;
  return true;
}

bool Number16(LineReader& in, int16_t* field) {
  int32_t v;
  if (!in.Number(&v)) return false;
  *field = Low16(v);
  return true;
}

void Clean(CallerData* c) {
  c->CallerName = DropControlBytes(c->CallerName);
  c->CallerAlias = DropControlBytes(c->CallerAlias);
  c->CallerCity = DropControlBytes(c->CallerCity);
  c->CallerPhone = DropControlBytes(c->CallerPhone);
}

// Runs a reader body and cleans the caller's texts however it ended.
template <typename Body>
bool Parse(std::string_view bytes, CallerData* c, Body body) {
  LineReader in(bytes);
  bool ok = body(in, c);
  Clean(c);
  return ok;
}

}  // namespace

std::string DropControlBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 32 && b != 127) out.push_back(ch);
  }
  return out;
}

std::string TrimSpaces(std::string s) {
  size_t first = 0;
  while (first < s.size() && s[first] == ' ') ++first;
  s.erase(0, first);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool ParseDoorSys(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    c->ComPort = PortFromText(in.Text());                  // 1
    if (c->ComPort != 0) {                                 // 2
      if (!Number32(in, &c->CallerBaud)) return false;
    } else {
      in.Skip();
      c->CallerBaud = 0;
    }
    in.Skip();                                             // 3
    if (!Number16(in, &c->NodeNumber)) return false;       // 4
    in.Skip(5);                                            // 5-9
    c->CallerName = in.Text();                             // 10
    c->CallerCity = in.Text();                             // 11
    c->CallerPhone = in.Text();                            // 12
    in.Skip(2);                                            // 13, 14
    if (!Number16(in, &c->SecurityLevel)) return false;    // 15
    in.Skip(3);                                            // 16-18
    if (!Number16(in, &c->TimeAllowed)) return false;      // 19
    c->AnsiEnabled = in.Text() == "GR";                    // 20
    in.Skip(15);                                           // 21-35
    c->CallerAlias = in.Text();                            // 36
    in.Skip();                                             // 37
    if (in.Text() == "Y") c->ErrorCorrecting = true;       // 38
    return true;
  });
}

bool ParseDorinfo(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    in.Skip(3);                                            // 1-3
    c->ComPort = PortFromText(in.Text());                  // 4
    if (!Number32(in, &c->CallerBaud)) return false;       // 5: "2400 BAUD,N,8,1"
    in.Skip();                                             // 6
    std::string first = in.Text();                         // 7
    std::string last = in.Text();                          // 8
    c->CallerName = (first + " " + last).substr(0, kMaxText);
    c->CallerAlias = c->CallerName;
    c->CallerCity = in.Text();                             // 9
    c->AnsiEnabled = in.Text() == "1";                     // 10
    if (!Number16(in, &c->SecurityLevel)) return false;    // 11
    if (!Number16(in, &c->TimeAllowed)) return false;      // 12
    return true;
  });
}

bool ParseCallinfo(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    c->CallerName = in.Text();                             // 1
    c->CallerAlias = c->CallerName;
    // 2: a rate code. A line that is not a number, like an unknown code, leaves the rate alone.
    std::string code_text = TrimSpaces(in.Text());
    int32_t code;
    if (ParseNumberToken(code_text, &code)) {
      switch (code) {
        case 0: c->CallerBaud = 2400; break;
        case 1: c->CallerBaud = 300; break;
        case 2: c->CallerBaud = 1200; break;
        case 3: c->CallerBaud = 9600; break;
        case 4: c->CallerBaud = 19200; break;
        case 5: c->CallerBaud = 0; break;
        default: break;
      }
    }
    c->CallerCity = in.Text();                             // 3
    if (!Number16(in, &c->SecurityLevel)) return false;    // 4
    if (!Number16(in, &c->TimeAllowed)) return false;      // 5
    c->AnsiEnabled = in.Text() == "COLOR";                 // 6
    in.Skip(10);                                           // 7-16
    c->CallerPhone = in.Text();                            // 17
    in.Skip(11);                                           // 18-28
    c->ComPort = PortFromText(in.Text());                  // 29
    in.Skip(3);                                            // 30-32
    if (in.Text() != "Normal Connection") c->ErrorCorrecting = true;  // 33
    in.Skip();                                             // 34
    if (!Number16(in, &c->NodeNumber)) return false;       // 35
    return true;
  });
}

bool ParseSfdoors(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    in.Skip();                                             // 1
    c->CallerName = in.Text();                             // 2
    c->CallerAlias = c->CallerName;
    in.Skip(2);                                            // 3, 4
    if (!Number32(in, &c->CallerBaud)) return false;       // 5
    if (!Number16(in, &c->ComPort)) return false;          // 6
    if (!Number16(in, &c->TimeAllowed)) return false;      // 7
    in.Skip(2);                                            // 8, 9
    c->AnsiEnabled = in.Text() == "TRUE";                  // 10
    if (!Number16(in, &c->SecurityLevel)) return false;    // 11
    in.Skip(9);                                            // 12-20
    if (in.Text() == "TRUE") c->ErrorCorrecting = true;    // 21
    in.Skip(2);                                            // 22, 23
    if (!Number16(in, &c->NodeNumber)) return false;       // 24
    return true;
  });
}

bool ParseChainTxt(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    in.Skip();                                             // 1
    c->CallerAlias = in.Text();                            // 2
    c->CallerName = in.Text();                             // 3
    in.Skip(7);                                            // 4-10
    if (!Number16(in, &c->SecurityLevel)) return false;    // 11
    in.Skip(2);                                            // 12, 13
    c->AnsiEnabled = in.Text() == "1";                     // 14
    in.Skip();                                             // 15
    int32_t seconds;                                       // 16: seconds left
    if (!in.Number(&seconds)) return false;
    c->TimeAllowed = static_cast<int16_t>(Low16(seconds) / 60);
    in.Skip(3);                                            // 17-19
    if (!Number32(in, &c->CallerBaud)) return false;       // 20
    if (!Number16(in, &c->ComPort)) return false;          // 21
    return true;
  });
}

bool ParseTribbsSys(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    in.Skip();                                             // 1
    c->CallerName = in.Text();                             // 2
    in.Skip();                                             // 3
    if (!Number16(in, &c->SecurityLevel)) return false;    // 4
    in.Skip();                                             // 5
    c->AnsiEnabled = in.Text() == "Y";                     // 6
    if (!Number16(in, &c->TimeAllowed)) return false;      // 7
    in.Skip(3);                                            // 8-10
    if (!Number16(in, &c->NodeNumber)) return false;       // 11
    if (!Number16(in, &c->ComPort)) return false;          // 12
    if (!Number32(in, &c->CallerBaud)) return false;       // 13
    in.Skip(2);                                            // 14, 15
    if (in.Text() == "Y") c->ErrorCorrecting = true;       // 16
    in.Skip(2);                                            // 17, 18
    c->CallerAlias = in.Text();                            // 19
    return true;
  });
}

bool ParseDoor32Sys(std::string_view bytes, CallerData* caller) {
  return Parse(bytes, caller, [](LineReader& in, CallerData* c) {
    int32_t type, handle, rate, record, emulation;
    if (!in.Number(&type)) return false;                   // 1: 0 local, 1 serial, 2 telnet
    c->CommType = type;  // all of it: 65538 is no comm type, whatever its low 16 bits say
    // A caller on a line from here on, so an error further down ends the door as any remote
    // caller's start-up error does, without a goodbye to nobody.
    c->CallerBaud = type == 0 ? 0 : kUnstatedLineRate;
    if (!in.Number(&handle)) return false;                 // 2: the descriptor of the line
    c->CommHandle = handle;
    if (!in.Number(&rate)) return false;                   // 3
    in.Skip();                                             // 4: the board's name
    if (!in.Number(&record)) return false;                 // 5: the board's user record number
    c->CallerName = in.Text();                             // 6: real name
    c->CallerAlias = in.Text();                            // 7: handle
    if (!Number16(in, &c->SecurityLevel)) return false;    // 8
    if (!Number16(in, &c->TimeAllowed)) return false;      // 9: minutes left
    if (!in.Number(&emulation)) return false;              // 10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4+
    c->AnsiEnabled = emulation >= 1;
    if (!Number16(in, &c->NodeNumber)) return false;       // 11
    c->ComPort = 0;  // no COM port: the line is the handle
    if (c->CommType == 0) {
      c->CallerBaud = 0;
    } else {
      c->CallerBaud = rate > 0 ? rate : kUnstatedLineRate;
    }
    return true;
  });
}

// --- PCBOARD.SYS and USERS ---

namespace {

std::string Field(std::string_view block, size_t offset, size_t size) {
  if (offset >= block.size()) return {};
  return std::string(block.substr(offset, size));
}

uint8_t Byte(std::string_view block, size_t offset) {
  return offset < block.size() ? static_cast<uint8_t>(block[offset]) : 0;
}

int16_t Int16(std::string_view block, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(Byte(block, offset) | (Byte(block, offset + 1) << 8)));
}

// A decimal number with an optional sign; anything else (such as "Local") gives 0.
int32_t DecimalOrZero(const std::string& s) {
  int32_t v;
  if (s.empty() || s.find('$') != std::string::npos || !ParseNumberToken(s, &v)) return 0;
  return v;
}

}  // namespace

int16_t PcboardUserNumber(std::string_view block) { return Int16(block, 23); }

void ApplyPcboard(std::string_view block, std::string_view rec, CallerData* c) {
  c->ComPort = static_cast<int16_t>(static_cast<int>(Byte(block, 125)) - '0');
  c->ErrorCorrecting = Byte(block, 10) == '1';
  c->NodeNumber = Byte(block, 111);
  c->CallerBaud = DecimalOrZero(TrimSpaces(Field(block, 18, 5)));
  c->CallerName = DropControlBytes(TrimSpaces(Field(block, 84, 25)));
  c->CallerAlias = c->CallerName;
  c->CallerCity = DropControlBytes(TrimSpaces(Field(rec, 25, 24)));
  c->AnsiEnabled = Byte(block, 11) == 'Y';
  c->SecurityLevel = Byte(rec, 107);
  c->TimeAllowed = Int16(block, 109);
  c->CallerPhone = DropControlBytes(TrimSpaces(Field(rec, 61, 13)));
}
