// What a telnet client sends, cut into reads at the places the first byte chooses: no crash, no
// read out of bounds, never more keys than bytes, and the same keys however the reads are cut.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux_line.h"

namespace {

class Wire : public Line {
 public:
  Wire(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    const size_t n = std::min({max, step_, bytes_.size() - pos_});
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n), buf);
    pos_ += n;
    return n;
  }
  size_t Write(const uint8_t*, size_t n, int) override { return n; }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return -1; }

 private:
  std::string_view bytes_;
  size_t step_;
  size_t pos_ = 0;
};

std::string Keys(std::string_view bytes, size_t step) {
  // Time stands still, so the keys are the same however the reads are cut.
  std::unique_ptr<Line> line = MakeTelnetLine(std::make_unique<Wire>(bytes, step), nullptr, [] { return int64_t{0}; });
  if (!line) std::abort();
  std::string keys;
  uint8_t buf[97];
  for (size_t n; (n = line->ReadAvailable(buf, sizeof buf)) > 0;) keys.append(reinterpret_cast<char*>(buf), n);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Keys(bytes, bytes.size() + 1);
  if (whole.size() > bytes.size()) std::abort();
  if (Keys(bytes, step) != whole) std::abort();
  return 0;
}
