// Any bytes from the terminal through the key decoder: no crash, and only PC key forms come out
// (an ordinary byte is never 0; 0 is always followed by a scan code the PC keyboard has).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"

namespace {

void CheckPcForm(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\0') continue;
    if (i + 1 >= out.size()) std::abort();  // 0 without its scan code
    const auto scan = static_cast<uint8_t>(out[i + 1]);
    if (scan == 0 || scan > 0xA5) std::abort();
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool utf8 : {true, false}) {
    KeyDecoder decoder(utf8);
    std::string out;
    int64_t now = 0;
    bool plain = true;  // only printable ASCII and ordinary controls
    for (size_t i = 0; i < size; ++i) {
      const uint8_t b = data[i];
      if (b == 0 || b == 27 || b == 127 || b >= 0x80) plain = false;
      // Now and then a pause longer than the ESC timeout, in a pattern the input varies.
      now += ((i * 37 + data[0]) % 7 == 0) ? KeyDecoder::kEscTimeoutMs + 10 : 1;
      decoder.Feed(b, now, &out);
      if (i % 5 == 0) decoder.Flush(now, &out);
    }
    decoder.Flush(now + KeyDecoder::kEscTimeoutMs, &out);
    if (decoder.Pending()) std::abort();
    CheckPcForm(out);
    if (out.size() > 2 * size) std::abort();
    if (plain && out != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  }
  return 0;
}
