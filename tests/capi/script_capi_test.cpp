#include <gtest/gtest.h>

#include <string>

#include "pcbas/pcbas.h"

namespace {

TEST(ScriptCapi, BadStepsAreRefusedWithTheirLine) {
  char error[64];
  EXPECT_EQ(pcbas_script("a\nb\n  Bogus", error, sizeof error), 3);
  EXPECT_STREQ(error, "line 3, step 3: unknown key 'Bogus'");
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(pcbas_last_error_message(),
               "pcbas_script: invalid argument: line 3, step 3: unknown key 'Bogus'");
  char tiny[8];
  EXPECT_EQ(pcbas_script("mouse:0,0", tiny, sizeof tiny), 1);
  EXPECT_STREQ(tiny, "line 1,");
  EXPECT_EQ(pcbas_script("Bogus", nullptr, 0), 1);
  EXPECT_EQ(pcbas_script("a # fine\nEnter", nullptr, 0), 0);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
  EXPECT_EQ(pcbas_script(nullptr, nullptr, 0), 0);
}

// The steps reach the procedures as they poll: here the mouse button, which a
// program polling only the mouse sees change within a bounded number of queries.
TEST(ScriptCapi, StepsComeAsTheProceduresPoll) {
  pcbas_reload();
  ASSERT_EQ(pcbas_script("press:3,2,0 release:3,2,0", nullptr, 0), 0);
  int16_t buttons = 0;
  int polls = 0;
  while (buttons == 0 && polls < 100) {
    MBUTTONM(&buttons);
    ++polls;
  }
  EXPECT_EQ(buttons, 1);
  while (buttons != 0 && polls < 200) {
    MBUTTONM(&buttons);
    ++polls;
  }
  EXPECT_EQ(buttons, 0);
  EXPECT_LT(polls, 200);
}

}  // namespace
