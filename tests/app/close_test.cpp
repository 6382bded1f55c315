// The window's close box (a close request of the session) on every screen of the card
// file: with unsaved cards it asks, as Esc on the form does, and Y saves and leaves, N
// leaves, Esc goes back to where the user was; with none it leaves at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_support.h"
#include "data_folder.h"
#include "pc/dos.h"
#include "pc/step_script.h"
#include "pc/video.h"
#include "screen_dump.h"
#include "support/pc.h"

namespace cards {
namespace {

constexpr const char* kQuestion = "Save them to C:\\CARDS.DAT before leaving?";

// Each time the program waits for input, the next of these happens: steps typed, or the
// close box clicked. The program has left by itself if it returns before they run out.
struct Turns {
  std::vector<std::function<void(pcbas::Session&)>> turns;
  std::vector<std::string> screens;  // the screen as each turn found it
  bool left = false;
};

std::function<void(pcbas::Session&)> keys(const std::string& steps) {
  return [steps](pcbas::Session& s) {
    pcbas::StepScript script = pcbas::parse_steps(steps);
    ASSERT_TRUE(script.ok()) << script.error;
    for (const pcbas::Step& step : script.steps) pcbas::apply_step(s.pc(), step);
  };
}

void close_box(pcbas::Session& s) {
  s.request_close();
}

void run(const test::Folder& folder, Turns& r) {
  pcbas::Session session;
  session.pc().dos().map_drive('C', folder.path());
  session.pc().set_end_of_input(pcbas::VirtualPc::EndOfInput::kFail);
  size_t next = 0;
  pcbas::test::InputTap tap(session, [&](pcbas::Idle why) {
    if (why == pcbas::Idle::kMouse) return true;
    if (next == r.turns.size()) return false;
    r.screens.push_back(screen_text(session.pc()));
    r.turns[next++](session);
    return true;
  });
  DataFolder data(folder.path());
  {
    App app(session, data, "\\CARDS.DAT");
    try {
      app.run();
      r.left = true;
    } catch (const pcbas::InputEnded&) {
    }
  }
  EXPECT_EQ(session.close_key(), pcbas::bios_key("Esc")) << "the program's own key goes with it";
}

TEST(CloseBox, AsksAboutUnsavedCardsOnEveryScreen) {
  struct Case {
    const char* before;  // steps before the close box: a card typed, a screen opened
    const char* answer;
    bool leaves, saved;
  };
  const Case cases[] = {
      {"\"Ada\"", "y", true, true},                      // the form, editing a field
      {"\"Ada\"", "n", true, false},
      {"\"Ada\" Tab F3", "y", true, true},               // the list
      {"\"Ada\" Tab F4", "y", true, true},               // the files screen
      {"\"Ada\" Tab F1", "y", true, true},               // help
      {"\"Ada\" Tab F6 PgDn", "y", true, true},          // the tour
      {"\"Ada\" Tab F6 PgDn", "Esc", false, false},      // back to the tour, not left
  };
  for (const Case& c : cases) {
    test::Folder folder("close");
    Turns r;
    r.turns = {keys(c.before), close_box, keys(c.answer)};
    run(folder, r);
    ASSERT_EQ(r.screens.size(), 3u) << c.before;
    EXPECT_NE(r.screens[2].find(kQuestion), std::string::npos) << c.before << "\n" << r.screens[2];
    EXPECT_EQ(r.left, c.leaves) << c.before << " " << c.answer;
    EXPECT_EQ(folder.exists("CARDS.DAT"), c.saved) << c.before << " " << c.answer;
    if (c.saved) {
      EXPECT_NE(folder.read("CARDS.DAT").find("\nAda\t"), std::string::npos);
    }
  }
}

TEST(CloseBox, EscGoesBackToWhereTheUserWas) {
  test::Folder folder("back");
  Turns r;
  r.turns = {keys("\"Ada\""), close_box, keys("Esc"), keys("End \" Lovelace\""), close_box, keys("y")};
  run(folder, r);
  EXPECT_TRUE(r.left);
  // The form again, the name still being typed into.
  EXPECT_EQ(r.screens[3].find(kQuestion), std::string::npos) << r.screens[3];
  EXPECT_NE(folder.read("CARDS.DAT").find("\nAda Lovelace\t"), std::string::npos);
}

TEST(CloseBox, WithNothingUnsavedItLeavesAtOnce) {
  for (const char* screen : {"", "F3", "F4", "F1", "F6"}) {
    test::Folder folder("nothing");
    Turns r;
    r.turns = {keys(screen), close_box};
    run(folder, r);
    EXPECT_TRUE(r.left) << screen;
    EXPECT_FALSE(folder.exists("CARDS.DAT")) << screen;
  }
}

// While the question is up the close box asks nothing more: the question stands.
TEST(CloseBox, TheQuestionStandsAgainstAnotherClose) {
  test::Folder folder("twice");
  Turns r;
  r.turns = {keys("\"Ada\""), close_box, close_box, keys("n")};
  run(folder, r);
  EXPECT_TRUE(r.left);
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_NE(r.screens[3].find(kQuestion), std::string::npos);
  EXPECT_FALSE(folder.exists("CARDS.DAT"));
}

}  // namespace
}  // namespace cards
