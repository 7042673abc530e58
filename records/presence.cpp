#include "records/presence.h"

#include <algorithm>
#include <utility>

#include "records/le_int.h"
#include "records/str_field.h"

namespace {

constexpr uint8_t kSlotMark = 'V';
constexpr size_t kNameAt = 20, kHostAt = 51, kHostLength = 47, kSumAt = 124;
constexpr int64_t kGateAt = 0, kGateLength = 1;
// How many slots past the file's end a node tries when every slot is taken (other nodes entering
// at the same moment take the first ones).
constexpr int kSpareSlots = 64;

uint32_t Checksum(const uint8_t* in) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < kSumAt; ++i) h = (h ^ in[i]) * 16777619u;
  return h;
}

int64_t SlotAt(int64_t index) { return static_cast<int64_t>(kPresenceHeaderSize) + index * kPresenceSlotSize; }

int64_t SlotCount(int64_t size) {
  if (size <= static_cast<int64_t>(kPresenceHeaderSize)) return 0;
  return (size - static_cast<int64_t>(kPresenceHeaderSize) + kPresenceSlotSize - 1) / kPresenceSlotSize;
}

// The slot as the file holds it; false when it holds none (past the end, never written, torn).
bool ReadSlot(const FileHandle& file, int64_t at, PresenceSlot* slot, int* err) {
  uint8_t buf[kPresenceSlotSize] = {};
  size_t got = 0;
  *err = ReadAt(file, at, buf, sizeof buf, &got);
  return *err == 0 && got == sizeof buf && DecodePresenceSlot(buf, slot);
}

int WriteSlot(const FileHandle& file, int64_t at, const PresenceSlot& slot) {
  uint8_t buf[kPresenceSlotSize];
  EncodePresenceSlot(slot, buf);
  return WriteAt(file, at, buf, sizeof buf);
}

}  // namespace

void EncodePresenceSlot(const PresenceSlot& slot, uint8_t* out) {
  std::fill(out, out + kPresenceSlotSize, uint8_t{0});
  out[0] = kSlotMark;
  out[1] = slot.Playing ? 1 : 0;
  PutInt32(out + 2, slot.Node);
  PutInt32(out + 6, static_cast<int32_t>(static_cast<uint64_t>(slot.Since) & 0xFFFFFFFFu));
  PutInt32(out + 10, static_cast<int32_t>(static_cast<uint64_t>(slot.Since) >> 32));
  PutInt32(out + 14, slot.Pid);
  PutInt16(out + 18, slot.RecordNo);
  EncodeStr(slot.Name, 30, out + kNameAt);
  EncodeStr(slot.Host, kHostLength, out + kHostAt);
  const uint32_t sum = Checksum(out);
  PutInt32(out + kSumAt, static_cast<int32_t>(sum));
}

bool DecodePresenceSlot(const uint8_t* in, PresenceSlot* slot) {
  if (in[0] != kSlotMark || static_cast<uint32_t>(GetInt32(in + kSumAt)) != Checksum(in)) return false;
  PresenceSlot s;
  s.Playing = in[1] != 0;
  s.Node = GetInt32(in + 2);
  s.Since = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(GetInt32(in + 6))) |
                                 (static_cast<uint64_t>(static_cast<uint32_t>(GetInt32(in + 10))) << 32));
  s.Pid = GetInt32(in + 14);
  s.RecordNo = GetInt16(in + 18);
  s.Name = DecodeStr(in + kNameAt, 30);
  s.Host = DecodeStr(in + kHostAt, kHostLength);
  *slot = std::move(s);
  return true;
}

RecordError NodePresence::Enter(const PresenceSlot& slot, std::vector<PresenceSlot>* vanished) {
  Leave();
  bool exists = false;
  const std::string path = DataFilePath(kPresenceFileName, &exists);
  if (const int err = OpenFile(path, OpenMode::kCreate, &file_)) return RecordError::Of(exists ? "open" : "create", path, err);
  // Shared: nodes never keep each other out, only a new season does.
  if (const int err = LockFileRange(file_, LockKind::kShared, kGateAt, kGateLength, true, &gate_)) {
    file_.Close();
    return RecordError::Of("lock", path, err);
  }
  int64_t size = 0;
  if (const int err = FileSize(file_, &size)) {
    Leave();
    return RecordError::Of("read", path, err);
  }
  const int64_t count = SlotCount(size);
  std::vector<PresenceSlot> slots(static_cast<size_t>(count));
  std::vector<bool> written(static_cast<size_t>(count), false);
  for (int64_t i = 0; i < count; ++i) {
    int err = 0;
    written[static_cast<size_t>(i)] = ReadSlot(file_, SlotAt(i), &slots[static_cast<size_t>(i)], &err);
    if (err != 0) {
      Leave();
      return RecordError::Of("read", path, err);
    }
  }
  // This node's own slot first, so a node that was killed is reported by its own next start when it
  // comes first; then any other; then new ones past the end.
  std::vector<int64_t> order;
  for (int64_t i = 0; i < count; ++i)
    if (written[static_cast<size_t>(i)] && slots[static_cast<size_t>(i)].Node == slot.Node) order.push_back(i);
  for (int64_t i = 0; i < count; ++i)
    if (!(written[static_cast<size_t>(i)] && slots[static_cast<size_t>(i)].Node == slot.Node)) order.push_back(i);
  for (int64_t i = count; i < count + kSpareSlots; ++i) order.push_back(i);

  // A slot that says "playing" and that this node can lock belongs to a process that is gone.
  auto claim_if_vanished = [&](int64_t at) -> int {
    PresenceSlot stale;
    int err = 0;
    if (ReadSlot(file_, at, &stale, &err) && stale.Playing) {
      vanished->push_back(stale);
      stale.Playing = false;
      err = WriteSlot(file_, at, stale);
    }
    return err;
  };
  for (const int64_t i : order) {
    const int err = LockFileRange(file_, LockKind::kExclusive, SlotAt(i), kPresenceSlotSize, false, &slot_lock_);
    if (err == EAGAIN) continue;
    if (err != 0) {
      Leave();
      return RecordError::Of("lock", path, err);
    }
    slot_at_ = SlotAt(i);
    break;
  }
  if (!slot_lock_.Held()) {
    Leave();
    return RecordError::Of("lock", path, "every node slot is taken");
  }
  if (const int err = claim_if_vanished(slot_at_)) {
    Leave();
    return RecordError::Of("write", path, err);
  }
  for (int64_t i = 0; i < count; ++i) {
    if (SlotAt(i) == slot_at_ || !written[static_cast<size_t>(i)] || !slots[static_cast<size_t>(i)].Playing) continue;
    FileLock other;
    if (LockFileRange(file_, LockKind::kExclusive, SlotAt(i), kPresenceSlotSize, false, &other) != 0) continue;
    (void)claim_if_vanished(SlotAt(i));  // a report lost here is made by the next node
  }
  slot_ = slot;
  slot_.Playing = true;
  if (const int err = WriteSlot(file_, slot_at_, slot_)) {
    Leave();
    return RecordError::Of("write", path, err);
  }
  return {};
}

void NodePresence::NoteRecord(int16_t record_no) {
  if (!slot_lock_.Held()) return;
  slot_.RecordNo = record_no;
  (void)WriteSlot(file_, slot_at_, slot_);  // only a hint: the tools also look by name
}

void NodePresence::Leave() noexcept {
  if (slot_lock_.Held()) {
    slot_.Playing = false;
    (void)WriteSlot(file_, slot_at_, slot_);  // if it fails, the next node reports a silent end
  }
  slot_lock_.Release();
  gate_.Release();
  (void)file_.Close();
  slot_at_ = -1;
}

PresenceList NodesPlaying() {
  PresenceList list;
  bool exists = false;
  const std::string path = DataFilePath(kPresenceFileName, &exists);
  if (!exists) return list;
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) {
    if (err != ENOENT) list.error = RecordError::Of("open", path, err);
    return list;
  }
  int64_t size = 0;
  if (const int err = FileSize(file, &size)) {
    list.error = RecordError::Of("read", path, err);
    return list;
  }
  const int64_t count = SlotCount(size);
  for (int64_t i = 0; i < count; ++i) {
    bool locked = false;
    if (const int err = RangeIsLocked(file, SlotAt(i), kPresenceSlotSize, &locked)) {
      list.error = RecordError::Of("lock", path, err);
      return list;
    }
    if (!locked) continue;
    // The holder writes its slot once, right after locking it: a read that meets that write is tried
    // again, and a node still between the two is not in yet.
    PresenceSlot slot;
    for (int tries = 0; tries < 3; ++tries) {
      int err = 0;
      if (ReadSlot(file, SlotAt(i), &slot, &err) && slot.Playing) {
        list.playing.push_back(slot);
        break;
      }
      if (err != 0) {
        list.error = RecordError::Of("read", path, err);
        return list;
      }
    }
  }
  return list;
}

RecordError PresenceGate::Close(bool* closed, std::vector<PresenceSlot>* playing) {
  *closed = false;
  bool exists = false;
  const std::string path = DataFilePath(kPresenceFileName, &exists);
  if (const int err = OpenFile(path, OpenMode::kCreate, &file_)) return RecordError::Of(exists ? "open" : "create", path, err);
  const int err = LockFileRange(file_, LockKind::kExclusive, kGateAt, kGateLength, false, &gate_);
  if (err == 0) {
    *closed = true;
    return {};
  }
  if (err != EAGAIN) return RecordError::Of("lock", path, err);
  PresenceList list = NodesPlaying();
  *playing = std::move(list.playing);
  return list.error;
}
