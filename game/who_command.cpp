// `vellora --who`: the nodes in the door now, from the locks they hold (a node that is gone in any
// way holds none), with each caller's cash as their node last stored it.
#include <cstdio>
#include <string>
#include <vector>

#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "records/player_book.h"
#include "records/presence.h"

int RunWhoCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (!args.empty()) {
    *err = args[0] + ": --who takes nothing more";
    return 2;
  }
  const PresenceList playing = NodesPlaying();
  if (playing.error) {
    *err = FailureText(playing.error);
    return 1;
  }
  if (playing.playing.empty()) {
    *out = "Nobody is playing\n";
    return 0;
  }
  const PlayerBook book = ReadPlayerBook();
  if (book.error) {
    *err = FailureText(book.error);
    return 1;
  }
  std::string text = "Node  Name                            Since                            Cash  Machine\n";
  for (const PresenceSlot& s : playing.playing) {
    const PlayerEntry* e = FindPlayingRecord(book, s.Name, s.RecordNo);
    const std::string cash = e == nullptr ? "-" : e->damage.cash ? "damaged" : Dollars(e->record.Cash);
    char node[16];
    std::snprintf(node, sizeof node, "%4d  ", s.Node);
    char rest[96];
    std::snprintf(rest, sizeof rest, "  %-19s %18s  %s", LocalTimeText(s.Since).c_str(), cash.c_str(), s.Host.c_str());
    std::string line = node + PaddedName(s.Name, 30) + rest;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  *out = text;
  return 0;
}
