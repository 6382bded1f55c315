// The C entry points of the speaker effects drive the default PC's ports.
#include <gtest/gtest.h>

#include "capi/default_instance.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

class SoundCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    pcbas_reload();
    default_pc().clear_port_log();
  }
  size_t writes_to(uint16_t port) const {
    size_t n = 0;
    for (const auto& e : default_pc().port_log()) n += e.write && e.port == port;
    return n;
  }
};

TEST_F(SoundCapi, CallsDriveTheDefaultPc) {
  ::SNDON();
  EXPECT_EQ(default_pc().speaker_port() & 3, 3);
  ::SNDOFF();
  EXPECT_EQ(default_pc().speaker_port() & 3, 0);
  int16_t from = 440, to = 440;
  ::GLISSANDO(&from, &to);
  EXPECT_EQ(default_pc().timer2_divisor(), 2711);
  default_pc().clear_port_log();
  int16_t one = 1;
  ::GUN(&one);
  EXPECT_EQ(writes_to(0x61), 34u);
  EXPECT_EQ(from, 440);
  EXPECT_EQ(one, 1);
}

TEST_F(SoundCapi, NullArgumentsAreIgnored) {
  int16_t f = 500;
  ::GLISSANDO(nullptr, &f);
  ::GLISSANDO(&f, nullptr);
  ::GUN(nullptr);
  EXPECT_TRUE(default_pc().port_log().empty());
}

TEST_F(SoundCapi, SoundOffIsSilentAndInstant) {
  EXPECT_EQ(::pcbas_sound(0), 0);
  const uint64_t t = default_pc().virtual_time_ns();
  int16_t shots = 100;
  ::GUN(&shots);
  EXPECT_GT(default_pc().virtual_time_ns() - t, 2'000'000'000u);  // 2.4 s, at once
}

}  // namespace
}  // namespace pcbas
