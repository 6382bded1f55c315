// The window's close box (a close request of the session) on every screen of the card
// file: with unsaved cards it asks, as Esc on the form does, and Y saves and leaves, N
// leaves, Esc goes back to where the user was; with none it leaves at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "app_support.h"
#include "app/support/session_tap.h"

namespace cards {
namespace {

constexpr const char* kQuestion = "Save them to C:\\CARDS.DAT before leaving?";

// A turn each time the program waits: steps typed, or the close box clicked.
struct Turn {
  const char* steps;  // nullptr: the close box
};
constexpr Turn kClose{nullptr};

struct Outcome {
  std::vector<std::string> screens;  // the screen's text as each turn found it
  bool left = false;                 // the program left by itself before the turns ran out
};

Outcome run(const test::Folder& folder, std::initializer_list<Turn> turns) {
  Outcome r;
  pcbas::Session session;
  session.map_drive('C', folder.path());
  session.set_end_of_input(pcbas::EndOfInput::kFail);
  test::SessionTap tap(session.c_session());
  for (const Turn& t : turns) {
    if (t.steps) {
      tap.steps(t.steps);
    } else {
      tap.close_box();
    }
  }
  {
    App app(session, "\\CARDS.DAT");
    try {
      app.run();
      r.left = true;
    } catch (const pcbas::InputEnded&) {
    }
  }
  r.screens = tap.screens();
  return r;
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
    const Outcome r = run(folder, {{c.before}, kClose, {c.answer}});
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
  const Outcome r =
      run(folder, {{"\"Ada\""}, kClose, {"Esc"}, {"End \" Lovelace\""}, kClose, {"y"}});
  EXPECT_TRUE(r.left);
  // The form again, the name still being typed into.
  EXPECT_EQ(r.screens[3].find(kQuestion), std::string::npos) << r.screens[3];
  EXPECT_NE(folder.read("CARDS.DAT").find("\nAda Lovelace\t"), std::string::npos);
}

TEST(CloseBox, WithNothingUnsavedItLeavesAtOnce) {
  for (const char* screen : {"", "F3", "F4", "F1", "F6"}) {
    test::Folder folder("nothing");
    const Outcome r = run(folder, {{screen}, kClose});
    EXPECT_TRUE(r.left) << screen;
    EXPECT_FALSE(folder.exists("CARDS.DAT")) << screen;
  }
}

// While the question is up the close box asks nothing more: the question stands.
TEST(CloseBox, TheQuestionStandsAgainstAnotherClose) {
  test::Folder folder("twice");
  const Outcome r = run(folder, {{"\"Ada\""}, kClose, kClose, {"n"}});
  EXPECT_TRUE(r.left);
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_NE(r.screens[3].find(kQuestion), std::string::npos);
  EXPECT_FALSE(folder.exists("CARDS.DAT"));
}

}  // namespace
}  // namespace cards
