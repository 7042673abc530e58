// Nodes.Dat: who is in the door now. A node that enters locks a slot of the file (an fcntl lock on
// the slot's bytes) for as long as its caller plays, and writes there its node number, the caller's
// name and since when. The lock is what says a node is playing: the system drops it when the
// process ends in any way, kill -9 and a crashed machine included, so the list never shows a node
// that is gone. The slot's text stays behind, marked as still playing, only when a node ended
// without a word; the next node that enters reports such a visit and marks it ended.
//
// Every node also holds a shared lock on the file's first byte (the gate) while it plays; a new
// season takes it exclusively, so it starts only with nobody in the door and nobody enters while it
// runs. fcntl locks hold across machines on a shared directory, as the data files' locks do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/data_files.h"

inline constexpr const char* kPresenceFileName = "Nodes.Dat";
constexpr size_t kPresenceHeaderSize = 64;
constexpr size_t kPresenceSlotSize = 128;

// What a slot says. Pure codec below; the file holds a header (its first byte is the gate) and then
// one slot after another.
struct PresenceSlot {
  bool Playing = false;   // entered and not yet left in order
  int32_t Node = 0;
  int64_t Since = 0;      // seconds since 1970, when the caller entered
  int32_t Pid = 0;
  int16_t RecordNo = -1;  // the caller's record when entered (a hint: records move)
  std::string Name;       // code page 437, at most 30 characters
  std::string Host;       // the machine the node runs on, at most 47 characters

  bool operator==(const PresenceSlot&) const = default;
};
void EncodePresenceSlot(const PresenceSlot& slot, uint8_t* out);
// False when the bytes are no slot (never written, or torn by a write in progress).
bool DecodePresenceSlot(const uint8_t* in, PresenceSlot* slot);

// A node's presence, held from Enter until Leave or until it goes.
class NodePresence {
 public:
  NodePresence() = default;
  ~NodePresence() { Leave(); }
  NodePresence(const NodePresence&) = delete;
  NodePresence& operator=(const NodePresence&) = delete;

  // Waits while a new season runs, then takes a slot (this node's own number's if it is free) and
  // writes `slot` there. Visits that ended without a word, found on the way, go to *vanished (each
  // reported once, by whichever node finds it). Signal-cut waits give err EINTR.
  RecordError Enter(const PresenceSlot& slot, std::vector<PresenceSlot>* vanished);
  // The slot marked ended and the locks dropped; nothing when not entered. Never throws.
  void Leave() noexcept;
  // The caller's record number, once found, written into the slot (a hint for the sysop's tools).
  void NoteRecord(int16_t record_no);
  bool Entered() const { return slot_lock_.Held(); }

 private:
  FileHandle file_;
  FileLock gate_;
  FileLock slot_lock_;
  int64_t slot_at_ = -1;
  PresenceSlot slot_;
};

// The nodes in the door now, in slot order. A missing file is nobody.
struct PresenceList {
  RecordError error;
  std::vector<PresenceSlot> playing;
};
PresenceList NodesPlaying();

// The door closed to callers: held while a new season starts. Close fails (closed() false) while any
// node plays, and then hands back who is playing.
class PresenceGate {
 public:
  RecordError Close(bool* closed, std::vector<PresenceSlot>* playing);

 private:
  FileHandle file_;
  FileLock gate_;
};
