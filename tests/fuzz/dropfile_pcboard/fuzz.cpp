// PCBOARD.SYS and a USERS record from the same bytes: the first 128 bytes are the block, the
// next 400 (padded when short) the caller's record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/caller_data.h"
#include "door/dropfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < kPcboardBlockSize) return 0;  // the reader reports these before parsing
  std::string block = bytes.substr(0, kPcboardBlockSize);
  std::string record = bytes.substr(kPcboardBlockSize, kUsersRecordSize);
  record.resize(kUsersRecordSize, ' ');
  (void)PcboardUserNumber(block);
  CallerData c;
  ApplyPcboard(block, record, &c);
  if (c.CallerName.size() > 25 || c.CallerCity.size() > 24 || c.CallerPhone.size() > 13) std::abort();
  if (c.CallerAlias != c.CallerName) std::abort();
  if (c.NodeNumber < 0 || c.NodeNumber > 255 || c.SecurityLevel < 0 || c.SecurityLevel > 255) std::abort();
  for (char ch : c.CallerName + c.CallerCity + c.CallerPhone)
    if (static_cast<uint8_t>(ch) < 32 || static_cast<uint8_t>(ch) == 127) std::abort();
  return 0;
}
