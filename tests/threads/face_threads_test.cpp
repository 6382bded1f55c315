// The C++ face from many threads: each with a Session of its own beside calls on the
// shared one, every result checked.
#include <gtest/gtest.h>
#include <pcbas/pcbas.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(FaceThreads, OwnSessionsBesideTheSharedOne) {
  // Threads only count their failures here; the total is checked once all have been joined.
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&bad, t] {
      pcbas::Session own;
      pcbas::Session& shared = pcbas::Session::shared();
      // A different year for each thread, so a date from another thread's session would be
      // noticed.
      own.set_clock(1990 + t, 6, 15, 12, 0, 0);
      for (int i = 0; i < 30; ++i) {
        for (pcbas::Session* s : {&own, &shared}) {
          pcbas::BasicString text = pcbas::BasicString::spaces(30);
          int16_t count = 0, form = 1;
          pcbas::DATESTR(s->library(), text, count, form);
          if (count <= 0) ++bad;
          // Only the own session's year is known here, so the shared one is checked for a positive
          // count alone.
          if (s == &own && text.left(count).find(std::to_string(1990 + t)) == std::string::npos) ++bad;
          std::vector<int16_t> numbers = {5, 4, 3, 2, 1};
          int16_t n = 5, ascending = 1;
          pcbas::BSORTN(s->library(), n, numbers, ascending);
          if (numbers != std::vector<int16_t>{1, 2, 3, 4, 5}) ++bad;
        }
        // Nine characters, read as three rows of three. The corner cell holds the attribute in its
        // high byte and the character in its low one: 0x1F00 | '+' is 0x1F2B.
        pcbas::BasicString frame("+-+| |+-+");
        int16_t rows = 1, columns = 3, attribute = 0x1F, style = 0;
        own.locate(2 + t, 2);
        pcbas::BOX(own.library(), rows, columns, frame, attribute, style);
        if (own.cell(2 + t, 2) != (0x1F00 | '+')) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
