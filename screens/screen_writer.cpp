#include "screens/screen_writer.h"

#include "door/output.h"
#include "termutil/prompts.h"

void SendScreenWrites(const std::vector<ScreenWrite>& writes) {
  for (const ScreenWrite& w : writes) {
    switch (w.kind) {
      case ScreenWrite::kPrint:
        Print(w.text);
        break;
      case ScreenWrite::kLine:
        PrintLine(w.text);
        break;
      case ScreenWrite::kGoto:
        DoorGotoXY(w.col, w.row);
        break;
    }
  }
}
