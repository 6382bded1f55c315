// The C ABI from many threads at once: the default session takes their calls in turn,
// sessions of their own keep to themselves, and a session entered by a second thread
// while a call runs there refuses it rather than let it in. Built and run under
// ThreadSanitizer as well as plainly.
#include <gtest/gtest.h>
#include <pcbas/pcbas.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;

// A small drive in a scratch folder of the test's own: folders DOS (with SUB) and UTIL,
// and two files.
class Drive {
 public:
  Drive() {
    for (const char* d : {"DOS", "DOS/SUB", "UTIL"}) fs::create_directory(scratch_ / d);
    for (const char* f : {"README.TXT", "DOS/IO.SYS"}) std::ofstream(scratch_ / f) << "x";
  }
  std::string path() const { return scratch_.str(); }

 private:
  pcbas::test::ScratchDir scratch_{"threads"};
};

StringDescriptor desc(std::string& s) {
  return {static_cast<int16_t>(s.size()), reinterpret_cast<unsigned char*>(s.data())};
}

std::string until_zero(const std::string& s) {
  return s.substr(0, s.find('\0'));
}

// What one thread does over and over; every result is checked, so a call that met
// another thread's half-done work shows. Returns the failures seen.
int one_round(const std::string& date, int16_t spelled_number, const std::string& words) {
  int bad = 0;
  auto expect = [&bad](bool ok) { bad += ok ? 0 : 1; };

  std::vector<std::string> dirs(8, std::string(20, ' '));
  std::vector<StringDescriptor> dir_descs;
  for (auto& d : dirs) dir_descs.push_back(desc(d));
  std::string drive = "C";
  StringDescriptor drive_desc = desc(drive);
  int16_t capacity = 8, option = 0;
  ALLDIRS(dir_descs.data(), &capacity, &drive_desc, &option);
  expect(pcbas_last_error() == PCBAS_OK && option == 0 && capacity == 4);
  std::set<std::string> found;
  for (int i = 1; i < 4; ++i) found.insert(until_zero(dirs[static_cast<size_t>(i)]));
  expect(found == std::set<std::string>{"\\DOS", "\\UTIL", "\\DOS\\SUB"});

  std::string pattern("*.*\0", 4);
  StringDescriptor pattern_desc = desc(pattern);
  std::vector<std::string> files(8, std::string(12, ' '));
  std::vector<StringDescriptor> file_descs;
  for (auto& f : files) file_descs.push_back(desc(f));
  int16_t attribute = 0, count = 8, status = 0;
  ALLFILES(&pattern_desc, &attribute, file_descs.data(), &count, &status);
  expect(pcbas_last_error() == PCBAS_OK && status == 0 && count == 1 && files[0] == "README  .TXT");

  std::string text(30, ' ');
  StringDescriptor text_desc = desc(text);
  int16_t length = 0, form = 0;
  DATESTR(&text_desc, &length, &form);
  expect(text.substr(0, static_cast<size_t>(std::max<int16_t>(length, 0))) == date);

  std::string spelled(55, ' ');
  StringDescriptor spelled_desc = desc(spelled);
  int16_t number = spelled_number, spelled_length = 0, cardinal = 0;
  SPELLNUMBER(&number, &spelled_desc, &spelled_length, &cardinal);
  expect(spelled.substr(0, static_cast<size_t>(std::max<int16_t>(spelled_length, 0))) == words);

  std::string a = "pear", b = "fig ", c = "kiwi";
  StringDescriptor fruits[] = {desc(a), desc(b), desc(c)};
  int16_t n = 3, ascending = 1;
  BSORTS(&n, fruits, &ascending);
  expect(a == "fig " && b == "kiwi" && c == "pear");

  ZAPINI();
  ZAPWRT(0, 0, 5, reinterpret_cast<const uint8_t*>("hello"), 0x1E);
  expect(pcbas_last_error() == PCBAS_OK);
  expect(pcbas_screen_text(nullptr, 0) > 25 * 80);
  return bad;
}

template <class Body>
void on_threads(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (auto& t : threads) t.join();
}

TEST(Sessions, ThreadsShareTheDefaultSessionInTurn) {
  Drive drive;
  ASSERT_EQ(pcbas_map_drive('C', drive.path().c_str()), PCBAS_OK);
  ASSERT_EQ(pcbas_set_clock(1992, 9, 30, 9, 5, 7, 3), PCBAS_OK);
  std::atomic<int> bad{0};
  on_threads([&](int) {
    for (int i = 0; i < 40; ++i) bad += one_round("Wednesday, September 30, 1992", 21, "twenty-one");
  });
  EXPECT_EQ(bad.load(), 0);
  pcbas_use_host_clock();
}

// Each thread its own session: its own drive mapping, clock and screen, none of which
// another thread's calls change.
TEST(Sessions, OwnSessionsKeepToThemselves) {
  Drive drive;
  std::atomic<int> bad{0};
  on_threads([&](int t) {
    pcbas_session* s = pcbas_session_new();
    if (s == nullptr) {
      ++bad;
      return;
    }
    EXPECT_EQ(pcbas_session_use(s), nullptr);
    EXPECT_EQ(pcbas_session_current(), s);
    const int year = 1990 + t;
    bool set_up = pcbas_map_drive('C', drive.path().c_str()) == PCBAS_OK &&
                  pcbas_set_clock(year, 1, 1, 0, 0, 0, 0) == PCBAS_OK;
    bad += set_up ? 0 : 1;
    char date[40];
    std::snprintf(date, sizeof date, "Jan 1, %d", year);
    std::string long_date(30, ' ');
    StringDescriptor long_desc = desc(long_date);
    int16_t long_length = 0, long_form = 0;
    DATESTR(&long_desc, &long_length, &long_form);
    long_date.resize(static_cast<size_t>(std::max<int16_t>(long_length, 0)));
    if (long_date.find("January 1, " + std::to_string(year)) == std::string::npos) ++bad;
    const std::string mark = "thread " + std::to_string(t);
    for (int i = 0; i < 40; ++i) {
      std::string text(30, ' ');
      StringDescriptor text_desc = desc(text);
      int16_t length = 0, form = 1;
      DATESTR(&text_desc, &length, &form);
      if (text.find(date) == std::string::npos) ++bad;
      ZAPINI();
      ZAPWRT(3, 0, static_cast<uint16_t>(mark.size()), reinterpret_cast<const uint8_t*>(mark.data()),
             0x07);
      std::string screen(static_cast<size_t>(pcbas_screen_text(nullptr, 0)) + 1, '\0');
      pcbas_screen_text(screen.data(), static_cast<int>(screen.size()));
      if (screen.find(mark + " ") == std::string::npos) ++bad;
      bad += one_round(long_date, static_cast<int16_t>(t),
                       std::vector<std::string>{"zero", "one", "two", "three", "four", "five",
                                                "six", "seven"}[static_cast<size_t>(t)]);
    }
    EXPECT_EQ(pcbas_session_use(nullptr), s);
    EXPECT_EQ(pcbas_session_free(s), PCBAS_OK);
  });
  EXPECT_EQ(bad.load(), 0);
}

// Holds a call open inside its session: the key filter waits, while the test looks,
// until it is let go.
struct HeldCall {
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, let_go = false;
  int nested_outcome = -1;

  static uint16_t filter(uint16_t key, void* data) {
    auto* h = static_cast<HeldCall*>(data);
    // A call back into the session from inside one of its calls is refused.
    pcbas_reload();
    std::unique_lock<std::mutex> lock(h->m);
    h->nested_outcome = pcbas_last_error();
    h->inside = true;
    h->cv.notify_all();
    h->cv.wait(lock, [h] { return h->let_go; });
    return key;
  }
  void wait_inside() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return inside; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    let_go = true;
    cv.notify_all();
  }
};

// Runs one key poll in session (NULL: the default) with the filter holding it.
std::thread hold_a_call(pcbas_session* session, HeldCall& held) {
  pcbas_session_use(session);
  pcbas_set_key_filter(&HeldCall::filter, &held);
  pcbas_script("a", nullptr, 0);
  pcbas_session_use(nullptr);
  return std::thread([session] {
    pcbas_session_use(session);
    pcbas_getkey();
    pcbas_set_key_filter(nullptr, nullptr);
    pcbas_session_use(nullptr);
  });
}

// A call from another thread into the default session while held holds it is kept
// waiting (a look, not a proof), then let in once the call is let go and holder ends.
void expect_kept_waiting(HeldCall& held, std::thread& holder) {
  std::atomic<bool> done{false};
  int16_t result = 0;
  int outcome = -1;
  std::thread waiter([&] {
    int16_t model = 0;
    MACHINE(&model);
    result = model;
    outcome = pcbas_last_error();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done.load());
  held.release();
  holder.join();
  waiter.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(outcome, PCBAS_OK);
  EXPECT_EQ(result, 0xFC);
}

TEST(Sessions, ASecondThreadInAnOwnSessionIsRefused) {
  pcbas_session* s = pcbas_session_new();
  ASSERT_NE(s, nullptr);
  HeldCall held;
  std::thread holder = hold_a_call(s, held);
  held.wait_inside();
  EXPECT_EQ(held.nested_outcome, PCBAS_ERROR_BUSY);

  pcbas_session_use(s);
  std::string text(30, '#');
  StringDescriptor text_desc = desc(text);
  int16_t length = 7, form = 0;
  DATESTR(&text_desc, &length, &form);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_BUSY);
  EXPECT_STREQ(pcbas_last_error_message(), "DATESTR: session busy: another thread is in a call of this session");
  EXPECT_EQ(length, 7);
  EXPECT_EQ(text, std::string(30, '#'));
  EXPECT_EQ(pcbas_screen_text(nullptr, 0), -1);
  pcbas_session_use(nullptr);
  // Nor is it freed while the call runs.
  EXPECT_EQ(pcbas_session_free(s), PCBAS_ERROR_BUSY);

  held.release();
  holder.join();
  pcbas_session_use(s);
  DATESTR(&text_desc, &length, &form);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
  EXPECT_GT(length, 0);
  pcbas_session_use(nullptr);
  EXPECT_EQ(pcbas_session_free(s), PCBAS_OK);
}

TEST(Sessions, TheDefaultSessionMakesASecondThreadWait) {
  HeldCall held;
  std::thread holder = hold_a_call(nullptr, held);
  held.wait_inside();
  EXPECT_EQ(held.nested_outcome, PCBAS_ERROR_BUSY);
  expect_kept_waiting(held, holder);
}

// A session used by one thread alone is lent to it after its first call. A call held
// open in such a lent session keeps a second thread out just the same: refused in an
// own session, made to wait in the default one.
TEST(Sessions, ACallInALentSessionHoldsOthersOff) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own session" : "default session");
    pcbas_session* s = own ? pcbas_session_new() : nullptr;
    if (own) {
      ASSERT_NE(s, nullptr);
    }
    HeldCall held;
    std::atomic<bool> ready{false};
    // Everything on the holder's thread, so that the session is lent to it.
    std::thread holder([&] {
      pcbas_session_use(s);
      int16_t model = 0;
      MACHINE(&model);
      pcbas_set_key_filter(&HeldCall::filter, &held);
      pcbas_script("a", nullptr, 0);
      ready = true;
      pcbas_getkey();
      pcbas_set_key_filter(nullptr, nullptr);
      pcbas_session_use(nullptr);
    });
    held.wait_inside();
    ASSERT_TRUE(ready.load());
    EXPECT_EQ(held.nested_outcome, PCBAS_ERROR_BUSY);
    pcbas_session_use(s);
    if (own) {
      int16_t model = 7;
      MACHINE(&model);
      EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_BUSY);
      EXPECT_EQ(model, 7);
      pcbas_session_use(nullptr);
      EXPECT_EQ(pcbas_session_free(s), PCBAS_ERROR_BUSY);
      held.release();
      holder.join();
    } else {
      expect_kept_waiting(held, holder);
    }
    // Taken back by this thread once the call is over.
    pcbas_session_use(s);
    int16_t model = 0;
    MACHINE(&model);
    EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
    EXPECT_EQ(model, 0xFC);
    pcbas_session_use(nullptr);
    if (own) {
      EXPECT_EQ(pcbas_session_free(s), PCBAS_OK);
    }
  }
}

// Two threads share an own session, each making it current and leaving it in turn while
// the other calls on, so it is lent and taken back over and over. Calls that never
// overlap all succeed; calls that do are refused with PCBAS_ERROR_BUSY and change
// nothing; no other outcome appears.
TEST(Sessions, ASharedOwnSessionIsLentAndTakenBack) {
  pcbas_session* s = pcbas_session_new();
  ASSERT_NE(s, nullptr);
  std::mutex turns;
  std::atomic<int> bad{0}, done{0};
  auto body = [&](int t, bool overlap) {
    const std::string mark = "thread " + std::to_string(t);
    for (int i = 0; i < 2000; ++i) {
      std::unique_lock<std::mutex> turn(turns, std::defer_lock);
      if (!overlap) turn.lock();
      if (t == 1 || i % 3 == 0) pcbas_session_use(s);
      int16_t model = 7;
      MACHINE(&model);
      const int outcome = pcbas_last_error();
      if (outcome == PCBAS_OK) {
        if (model != 0xFC) ++bad;
        ZAPWRT(static_cast<uint8_t>(t), 0, static_cast<uint16_t>(mark.size()),
               reinterpret_cast<const uint8_t*>(mark.data()), 0x07);
      } else if (overlap && outcome == PCBAS_ERROR_BUSY) {
        if (model != 7) ++bad;
      } else {
        ++bad;
      }
      if (t == 1 || i % 3 == 0) pcbas_session_use(nullptr);
    }
    ++done;
  };
  for (const bool overlap : {false, true}) {
    std::thread a(body, 0, overlap), b(body, 1, overlap);
    a.join();
    b.join();
  }
  EXPECT_EQ(done.load(), 4);
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(pcbas_session_free(s), PCBAS_OK);
}

TEST(Sessions, ASessionIsFreedOnlyWhenNoThreadUsesIt) {
  EXPECT_EQ(pcbas_session_free(nullptr), PCBAS_OK);
  EXPECT_EQ(pcbas_session_free(pcbas_default_session()), PCBAS_ERROR_INVALID_ARGUMENT);

  pcbas_session* s = pcbas_session_new();
  ASSERT_NE(s, nullptr);
  std::mutex m;
  std::condition_variable cv;
  bool using_it = false, may_end = false;
  std::thread user([&] {
    pcbas_session_use(s);
    std::unique_lock<std::mutex> lock(m);
    using_it = true;
    cv.notify_all();
    cv.wait(lock, [&] { return may_end; });
    // Ends with s current: the thread's end gives it back.
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return using_it; });
  }
  EXPECT_EQ(pcbas_session_free(s), PCBAS_ERROR_BUSY);
  EXPECT_STREQ(pcbas_last_error_message(),
               "pcbas_session_free: session busy: it is the current session of another thread");
  {
    std::lock_guard<std::mutex> lock(m);
    may_end = true;
    cv.notify_all();
  }
  user.join();

  // This thread's own current session is freed, and the default one is current again.
  EXPECT_EQ(pcbas_session_use(s), nullptr);
  EXPECT_EQ(pcbas_session_free(s), PCBAS_OK);
  EXPECT_EQ(pcbas_session_current(), nullptr);
  int16_t model = 0;
  MACHINE(&model);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
}

TEST(Sessions, EachThreadHasItsOwnLastError) {
  std::atomic<int> bad{0};
  on_threads([&](int t) {
    for (int i = 0; i < 200; ++i) {
      int16_t model = 0;
      if ((t + i) % 2 == 0) {
        MACHINE(nullptr);
        if (pcbas_last_error() != PCBAS_ERROR_NULL_ARGUMENT ||
            std::strcmp(pcbas_last_error_message(), "MACHINE: null argument") != 0)
          ++bad;
      } else {
        MACHINE(&model);
        if (pcbas_last_error() != PCBAS_OK || pcbas_last_error_message()[0] != '\0') ++bad;
      }
    }
  });
  EXPECT_EQ(bad.load(), 0);
}

// The default session may be asked for and changed from every thread at once.
TEST(Sessions, ControlCallsFromManyThreads) {
  std::atomic<int> bad{0};
  on_threads([&](int t) {
    for (int i = 0; i < 50; ++i) {
      if (pcbas_default_session() == nullptr) ++bad;
      if (pcbas_locate(1 + t, 1 + i) != PCBAS_OK) ++bad;
      if (pcbas_script("a b", nullptr, 0) != 0) ++bad;
      const uint16_t key = pcbas_inkey();
      if (key != 0 && (key & 0xFF) != 'a' && (key & 0xFF) != 'b' && key != 0x011B) ++bad;
      uint16_t cells[25 * 80];
      if (pcbas_screen_cells(cells, 25 * 80, i % 2) != 25 * 80) ++bad;
      if (pcbas_cell(1, 1) < 0) ++bad;
    }
  });
  EXPECT_EQ(bad.load(), 0);
  pcbas_script("", nullptr, 0);
}

}  // namespace
