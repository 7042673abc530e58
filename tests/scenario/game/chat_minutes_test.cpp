// The minutes of a sysop's chat are the caller's: they are stored as they pass, so a node killed
// outright during a long chat (nothing after the kill runs) has already paid them.
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kEsc = 27;

TEST_F(VisitTest, AChatsMinutesAreStoredWhileItRuns) {
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" ");
  door.sim.ExtendedKey(kF10, 10000);  // at the main menu
  door.sim.Key(kEsc, 400000);         // more than six minutes of chat
  Types("qQ");
  // Six and a half minutes into the chat: what the file holds is what a node killed then leaves.
  int16_t stored_in_chat = -1;
  door.sim.LookAt(10000 + 390000, [&] { stored_in_chat = StoredPlayers()[0].MinutesLeft; });
  EXPECT_EQ(Visit(), 0);
  EXPECT_TRUE(SentHas("Chat Mode"));
  ASSERT_GE(stored_in_chat, 0) << "the look never came";
  EXPECT_LE(stored_in_chat, 30 - 6) << "the chat's whole minutes were not stored as they passed";
  EXPECT_LE(StoredPlayers()[0].MinutesLeft, stored_in_chat);
}

}  // namespace
