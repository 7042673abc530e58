// Any byte stream through the local interpreter: no crash, the cursor and window stay valid.
#include <cstdint>
#include <cstdlib>

#include "platform/ansi_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Screen screen;
  screen.SetWindow(1, 1, 80, 23);
  AnsiInterpreter interp;
  for (size_t i = 0; i < size; ++i) {
    interp.Feed(screen, data[i]);
    if (screen.WhereX() < 1 || screen.WhereX() > 80 || screen.WhereY() < 1 || screen.WhereY() > 23) std::abort();
    if (interp.Tokens.PendingSize() > 255) std::abort();
  }
  return 0;
}
