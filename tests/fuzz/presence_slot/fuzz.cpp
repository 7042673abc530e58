// Nodes.Dat slots over arbitrary bytes: every node reads the slots other nodes (or a damaged file)
// left. No crash, and a slot that decodes writes back to the same bytes' meaning.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "records/presence.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(kPresenceSlotSize, 0);
  for (size_t i = 0; i < in.size() && size > 0; ++i) in[i] = data[i % size];
  PresenceSlot slot;
  if (DecodePresenceSlot(in.data(), &slot)) {
    Check(slot.Name.size() <= 30 && slot.Host.size() <= 47);
    uint8_t out[kPresenceSlotSize];
    EncodePresenceSlot(slot, out);
    PresenceSlot again;
    Check(DecodePresenceSlot(out, &again) && again == slot);
  }
  // The same bytes as a slot's fields: whatever is written is read back as it was written.
  PresenceSlot made;
  made.Playing = size > 0 && (data[0] & 1);
  made.Node = size > 1 ? static_cast<int32_t>(data[1]) - 128 : 0;
  made.Since = size > 2 ? static_cast<int64_t>(data[2]) << 33 : 0;
  made.Name.assign(reinterpret_cast<const char*>(data), std::min<size_t>(size, 30));
  made.Host.assign(reinterpret_cast<const char*>(data), std::min<size_t>(size, 47));
  uint8_t out[kPresenceSlotSize];
  EncodePresenceSlot(made, out);
  PresenceSlot back;
  Check(DecodePresenceSlot(out, &back) && back == made);
  return 0;
}
