// The list, printer and machine procedures through the C ABI.
#include <gtest/gtest.h>

#include <string>

#include "capi/sessions.h"
#include "files/support/temp_tree.h"
#include "pcbas/basic_string.hpp"
#include "pc/dos.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

TEST(FilesCapi, ProceduresRunOnTheDefaultPc) {
  test::TempTree tree;
  tree.dir("DOS/SUB");
  tree.file("A.TXT");
  VirtualPc& pc = default_pc();
  // default_pc() hands out a reference to a PC that outlives this test, so the folder behind C: is
  // kept here and mapped again at the end.
  auto old = pc.dos().drive_folder('C');
  pc.dos().map_drive('C', tree.path());
  pc.dos_select_drive(2);

  BasicStringArray dirs(5, 12, '#');
  BasicString drive("C");
  int16_t count = 5, option = 0;
  ALLDIRS(&dirs[0], &count, &drive.desc(), &option);
  EXPECT_EQ(option, 0);
  // The root counts as well as \DOS and \DOS\SUB. The last is 8 characters, and the ninth compared
  // is its closing zero byte.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(dirs.str(2).substr(0, 9), std::string("\\DOS\\SUB\0", 9));

  BasicStringArray files(3, 12, '#');
  BasicString pattern(std::string("*.*\0", 4));
  int16_t attribute = 0, status = 7;
  count = 3;
  ALLFILES(&pattern.desc(), &attribute, &files[0], &count, &status);
  EXPECT_EQ(status, 0);
  // With attribute 0 the directory DOS is left out, which leaves A.TXT.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(files.str(0), "A       .TXT");

  int16_t drives = 0;
  ALLDRIVES(&drives);
  // C: is current, so the count cannot be under 3; drives mapped after it may raise it.
  EXPECT_GE(drives, 3);

  int16_t printer = 1;
  READP(&printer);
  EXPECT_EQ(printer, 0x90);
  printer = 9;
  RESETP(&printer);
  EXPECT_EQ(printer, -1);
  pc.set_model_byte(0xFE);
  int16_t model = 0;
  MACHINE(&model);
  EXPECT_EQ(model, 0xFE);
  pc.set_model_byte(0xFC);

  if (old) pc.dos().map_drive('C', *old);
}

}  // namespace
}  // namespace pcbas
