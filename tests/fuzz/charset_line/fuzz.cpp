// What a caller sends, read as UTF-8 or code page 437, with or without the door's question open,
// cut into reads at the places the first byte chooses; and the same bytes sent to a line that
// takes them a few at a time. No crash, no read out of bounds, never more keys than bytes, the
// same keys however the reads are cut, and the same wire bytes however the writes are cut.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "door/charset_line.h"

namespace {

class Wire : public Line {
 public:
  Wire(std::string_view bytes, size_t step, std::string* written) : bytes_(bytes), step_(step), written_(written) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    const size_t n = std::min({max, step_, bytes_.size() - pos_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf);
    pos_ += n;
    return n;
  }
  size_t Write(const uint8_t* data, size_t n, int) override {
    const size_t w = std::min(n, step_);
    written_->append(reinterpret_cast<const char*>(data), w);
    return w;
  }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return -1; }

 private:
  std::string_view bytes_;
  size_t step_;
  size_t pos_ = 0;
  std::string* written_;
};

struct Result {
  std::string keys;
  int reports = 0;
  std::string wire;
};

Result Run(std::string_view bytes, size_t step, bool utf8, bool asking) {
  Result r;
  CharsetLine line(std::make_unique<Wire>(bytes, step, &r.wire));
  line.SetUtf8(utf8);
  if (asking) {
    for (int idle = 0; idle < 2;) {
      if (line.TakeReport()) {
        ++r.reports;
        idle = 0;
      } else {
        ++idle;  // one more look: a read may have brought only the start of a report
      }
    }
    line.EndQuestions();
  }
  uint8_t buf[97];
  for (size_t n; (n = line.ReadAvailable(buf, sizeof buf)) > 0;) r.keys.append(reinterpret_cast<char*>(buf), n);
  // Every call moves at least one byte to the wire, so a line that takes some always gets all.
  size_t calls = 0;
  for (size_t done = 0; done < bytes.size(); done += line.Write(reinterpret_cast<const uint8_t*>(bytes.data()) + done,
                                                                bytes.size() - done, 0))
    if (++calls > 4 * bytes.size() + 4) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 16;
  const bool utf8 = (data[0] & 0x20) != 0;
  const bool asking = (data[0] & 0x40) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const Result whole = Run(bytes, 1 << 20, utf8, asking);
  if (whole.keys.size() > bytes.size()) std::abort();
  const Result cut = Run(bytes, step, utf8, asking);
  if (cut.keys != whole.keys || cut.reports != whole.reports || cut.wire != whole.wire) std::abort();
  if (!utf8 && !asking && (whole.keys != bytes || whole.wire != bytes)) std::abort();
  return 0;
}
