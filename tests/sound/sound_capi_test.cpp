// Live sound for the C ABI's default PC.
#include <gtest/gtest.h>

#include "capi/sessions.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

TEST(SoundCapi, SoundOffIsSilentAndInstant) {
  EXPECT_EQ(::pcbas_sound(0), 0);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
  const uint64_t t = default_pc().virtual_time_ns();
  int16_t shots = 100;
  ::GUN(&shots);
  // 2.4 s of shots, gone by at once.
  EXPECT_GT(default_pc().virtual_time_ns() - t, 2'000'000'000u);
}

}  // namespace
}  // namespace pcbas
