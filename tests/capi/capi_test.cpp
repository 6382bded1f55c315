// The C entries: each reaches the process-wide library, does nothing when an argument is
// null, and stops every failure inside at the boundary.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "pcbas/basic_string.hpp"
#include "frame/symbols.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/printers.h"
#include "pc/timer_speaker.h"
#include "pc/video.h"
#include "pcbas/pcbas.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

// Gives each test the same library and PC: colour text mode, cursor at the top left, no shift
// keys, no buttons held, mouse reset. The call counters are cleared last, so that nothing done
// here shows up in service_calls().
void reload_default() {
  pcbas_reload();
  VirtualPc& pc = default_pc();
  pc.video().set_mode(3);
  pc.video_set_cursor(0, 0, 0);
  pc.keyboard().set_shift_flags(0);
  for (int button = 0; button < 3; ++button) pc.mouse().button(button, false);
  int16_t reset = 0;
  pc.mouse_reset(reset);
  pc.clear_calls();
}

// Sums the PC's call counters over every Service value below the end marker kCount. Zero means
// that no service was used since the last clear_calls().
uint64_t service_calls() {
  uint64_t n = 0;
  for (int s = 0; s < static_cast<int>(Service::kCount); ++s) {
    n += default_pc().calls(static_cast<Service>(s));
  }
  return n;
}

// Calls an entry with every argument valid except the one at position null_at.
template <class... P>
struct NullCall {
  using Entry = void (*)(P...) noexcept;
  static void run(Entry entry, size_t null_at, std::vector<int16_t>& integers,
                  std::vector<StringDescriptor>& strings) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      entry(pick<P>(I, null_at, integers, strings)...);
    }(std::index_sequence_for<P...>{});
  }
  // The position also serves as the index into both vectors, so each must have at least as many
  // elements as the entry has arguments. No two arguments share an element, which lets the caller
  // see a stray write to any INTEGER.
  template <class T>
  static T pick(size_t i, size_t null_at, std::vector<int16_t>& integers,
                std::vector<StringDescriptor>& strings) {
    if (i == null_at) return nullptr;
    if constexpr (std::is_same_v<T, int16_t*>) {
      return &integers[i];
    } else {
      return &strings[i];
    }
  }
};
// Declared without a body because it is used only inside decltype, to deduce the parameter types
// from an entry's address. An entry that isn't noexcept doesn't match and stops the build.
template <class... P>
NullCall<P...> null_call_for(void (*)(P...) noexcept);

// One C entry with its types hidden behind call, so that entries of different signatures can sit
// in one list.
struct EntryInfo {
  std::string_view name;
  size_t arguments;
  std::function<void(size_t null_at, std::vector<int16_t>&, std::vector<StringDescriptor>&)> call;
};

// PCBAS_PROCEDURES expands PCBAS_ENTRY once for each procedure it lists, so a procedure added
// there is tested for nulls with no change here. The argument count comes from the declared
// function type and not from the macro's own parameters.
std::vector<EntryInfo> all_entries() {
  return {
#define PCBAS_ENTRY(name, parameters, arguments)                                              \
  {#name, static_cast<size_t>(capi::ParameterCount<decltype(::name)>::value),                 \
   [](size_t null_at, std::vector<int16_t>& i, std::vector<StringDescriptor>& s) {           \
     decltype(null_call_for(&::name))::run(&::name, null_at, i, s);                          \
   }},
      PCBAS_PROCEDURES(PCBAS_ENTRY)
#undef PCBAS_ENTRY
  };
}

class Capi : public ::testing::Test {
 protected:
  void SetUp() override { reload_default(); }
};

// Each argument null in turn: no service is used, nothing is written anywhere, and the
// failure is recorded under the entry's name.
TEST_F(Capi, ANullArgumentDoesNothing) {
  unsigned char bytes[] = "ABCDEFGHIJKLMNOP";
  for (const auto& entry : all_entries()) {
    // An entry without arguments, such as SNDON, has nothing to make null, and the loop body
    // doesn't run for it.
    for (size_t null_at = 0; null_at < entry.arguments; ++null_at) {
      // Reloaded for each position, so that an effect or an error record left by one call can't be
      // taken for the next one's.
      reload_default();
      std::vector<int16_t> integers(entry.arguments, 1);
      // All the descriptors point at the same 16 letters, so one comparison of bytes afterwards
      // covers every string argument.
      std::vector<StringDescriptor> strings(entry.arguments, StringDescriptor{16, bytes});
      const std::string screen = default_pc().video().screen_text();
      entry.call(null_at, integers, strings);
      SCOPED_TRACE(std::string(entry.name) + " with argument " + std::to_string(null_at + 1) +
                   " null");
      EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NULL_ARGUMENT);
      EXPECT_EQ(std::string(pcbas_last_error_message()),
                std::string(entry.name) + ": null argument");
      EXPECT_EQ(integers, std::vector<int16_t>(entry.arguments, 1));
      EXPECT_STREQ(reinterpret_cast<char*>(bytes), "ABCDEFGHIJKLMNOP");
      EXPECT_EQ(service_calls(), 0u);
      EXPECT_EQ(default_pc().video().screen_text(), screen);
      // These are the values a reload leaves. DLXMOUSE would make MOUSESTATE -2, KEYSTATS would
      // make KEYACTIVE 0xFF and ZAPINI would fill in ZSEG.
      EXPECT_EQ(default_library().MOUSESTATE, -1);
      EXPECT_EQ(default_library().KEYACTIVE, 0);
      EXPECT_EQ(default_library().ZSEG, 0);
    }
  }
}

// One call of each entry with real arguments, showing it reached the default library
// and its PC.
struct Case {
  // The name has to be spelled as in PCBAS_PROCEDURES, since it is looked up among the entries
  // before run is called.
  std::string_view entry;
  std::function<void()> run;
};

// Built on the first call and kept. The lambdas capture nothing and look up the default library
// and PC when they run, so they see the state after the reload.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"CASESTR",
       [] {
         BasicString s("Hello");
         int16_t mode = 1;
         ::CASESTR(&s.desc(), &mode);
         EXPECT_EQ(s.str(), "HELLO");
       }},
      {"CASERANGE",
       [] {
         BasicString s("HELLO");
         int16_t start = 2, count = 3, mode = 0;
         ::CASERANGE(&s.desc(), &start, &count, &mode);
         EXPECT_EQ(s.str(), "HellO");
       }},
      {"SETL",
       [] {
         // The target starts full of # so that the padding has to be written: blanks at both ends
         // of the source are dropped, and ab is followed by two new ones.
         BasicString src("  ab  "), dst = BasicString::spaces(4, '#');
         ::SETL(&src.desc(), &dst.desc());
         EXPECT_EQ(dst.str(), "ab  ");
       }},
      {"SETR",
       [] {
         BasicString src("  ab  "), dst = BasicString::spaces(4, '#');
         ::SETR(&src.desc(), &dst.desc());
         EXPECT_EQ(dst.str(), "  ab");
       }},
      {"BSORTN",
       [] {
         // Ascending order still puts -1 last, because the elements compare as unsigned and it
         // counts as 65535.
         int16_t a[] = {3, -1, 0}, n = 3, order = 1;
         ::BSORTN(&n, a, &order);
         EXPECT_EQ(std::vector<int16_t>(a, a + 3), (std::vector<int16_t>{0, 3, -1}));
       }},
      {"BSORTS",
       [] {
         BasicStringArray strs{"b", "c", "a"};
         int16_t n = 3, order = 1;
         ::BSORTS(&n, &strs[0], &order);
         EXPECT_EQ(strs.strs(), (std::vector<std::string>{"a", "b", "c"}));
       }},
      {"SPELLNUMBER",
       [] {
         BasicString words = BasicString::spaces(20);
         int16_t number = 21, spelled = 0, form = 1;
         ::SPELLNUMBER(&number, &words.desc(), &spelled, &form);
         EXPECT_EQ(spelled, 12);
         EXPECT_EQ(words.str().substr(0, 12), "twenty-first");
       }},
      {"BOX",
       [] {
         BasicString frame("ABCDEFGHI");
         int16_t rows = 0, columns = 1, attr = 0x1E, style = 0;
         ::BOX(&rows, &columns, &frame.desc(), &attr, &style);
         EXPECT_EQ(default_pc().video().cell(0, 0), (Cell{'A', 0x1E}));
         EXPECT_EQ(default_pc().video().cell(1, 2), (Cell{'I', 0x1E}));
       }},
      {"GRID",
       [] {
         BasicString frame("ABCDEFGHIJKLMNOP");
         // A height list that ends at once leaves only the top and bottom lines, rows 5 and 6. The
         // 16 letters form a four by four pattern, whose last letter, P, is the bottom right
         // corner.
         int16_t heights[] = {-1}, widths[] = {1, -1}, attr = 0x1E, style = 0;
         default_pc().video_set_cursor(0, 5, 0);
         ::GRID(heights, widths, &frame.desc(), &attr, &style);
         EXPECT_EQ(default_pc().video().cell(5, 1).ch, 'B');
         EXPECT_EQ(default_pc().video().cell(6, 2).ch, 'P');
       }},
      {"GRIDSPAN",
       [] {
         int16_t widths[] = {10, 5, -1}, span = 0;
         ::GRIDSPAN(widths, &span);
         EXPECT_EQ(span, 18);
       }},
      {"KEYSTATS",
       [] {
         default_pc().keyboard().set_shift_flags(kFlagInsert);
         int16_t mode = 1;
         ::KEYSTATS(&mode);
         EXPECT_EQ(default_library().KEYACTIVE, 0xFF);
         EXPECT_EQ(default_pc().video().cell(0, 1).ch, 'I');
       }},
      {"GETKSTATS",
       [] {
         default_pc().keyboard().set_shift_flags(kFlagCaps);
         int16_t flags = 2, result = 0;
         ::GETKSTATS(&flags, &result);
         EXPECT_EQ(result, -1);
       }},
      {"CNFKEYS",
       [] {
         BasicString label("Caps");
         int16_t row = 2, column = 3, on = 0x70, fill = '.', off = 0x07, number = 2;
         ::CNFKEYS(&row, &column, &label.desc(), &on, &fill, &off, &number);
         // Key numbers count from 1 and the table from 0, so key 2 is KEYTABLE[1]. The length is
         // that of the label Caps.
         EXPECT_EQ(default_library().KEYTABLE[1].length, 4);
       }},
      {"KEYORDER",
       [] {
         int16_t row = 2, column = 3, first = 2, none = 0, gap = 0;
         ::KEYORDER(&row, &column, &first, &none, &none, &none, &gap);
         // Column 3 counts from 1 in the call and is stored counting from 0.
         EXPECT_EQ(default_library().KEYTABLE[1].column, 2);
       }},
      {"JRCLICK",
       [] {
         int16_t click = 1;
         ::JRCLICK(&click);
         EXPECT_EQ(default_pc().keyboard().click(), std::optional<bool>(true));
       }},
      {"DLXMOUSE",
       [] {
         int16_t state = -1;
         ::DLXMOUSE(&state);
         EXPECT_EQ(state, -2);
         EXPECT_EQ(default_library().MOUSESTATE, -2);
       }},
      {"MCURSORM",
       [] {
         int16_t show = 1;
         ::MCURSORM(&show);
         EXPECT_EQ(default_pc().mouse().state().show_counter, 0);
       }},
      {"MLOCATIONM",
       [] {
         int16_t row = 5, column = 10, mode = -1;
         ::MLOCATIONM(&row, &column, &mode);
         // Cells are eight units wide and columns count from 1: (10 - 1) * 8 = 72.
         EXPECT_EQ(default_pc().mouse().state().x, 72);
       }},
      {"MCLEARM",
       [] {
         // Moved away first, or the pointer could already be at 320 and the check would show
         // nothing.
         default_pc().mouse().move(8, 8);
         ::MCLEARM();
         EXPECT_EQ(default_pc().mouse().state().x, 320);
       }},
      {"MBUTTONM",
       [] {
         default_pc().mouse().button(0, true);
         int16_t buttons = 0;
         ::MBUTTONM(&buttons);
         EXPECT_EQ(buttons, 1);
       }},
      {"MPRESSRELM",
       [] {
         default_pc().mouse().move(72, 32);
         default_pc().mouse().button(0, true);
         int16_t row = 0, column = 0, count = 0, button = 0, release = 0, cells = 1;
         ::MPRESSRELM(&row, &column, &count, &button, &release, &cells);
         EXPECT_EQ(count, 1);
         EXPECT_EQ(row, 5);
         EXPECT_EQ(column, 10);
       }},
      {"MBOUNDM",
       [] {
         int16_t top = 1, left = 1, rows = 25, columns = 80;
         ::MBOUNDM(&top, &left, &rows, &columns);
         // The last of 80 columns starts at 79 * 8 = 632.
         EXPECT_EQ(default_pc().mouse().state().max_x, 632);
       }},
      {"ALLDIRS",
       [] {
         BasicStringArray elems(2, 6, '#');
         BasicString drive("q");
         int16_t count = 2, status = 0;
         ::ALLDIRS(&elems[0], &count, &drive.desc(), &status);
         EXPECT_EQ(status, -1);
         EXPECT_EQ(count, 1);
         EXPECT_EQ(elems.str(0), std::string("q:\\\0\0\0", 6));
       }},
      {"ALLFILES",
       [] {
         BasicStringArray elems(2, 12, '#');
         // The pattern carries its own terminating zero, so the length 7 counts it. Status starts
         // at 5 so that the 0 expected below must have been written by the call.
         BasicString pattern(std::string("Q:\\*.*\0", 7));
         int16_t attribute = 0, count = 2, status = 5;
         ::ALLFILES(&pattern.desc(), &attribute, &elems[0], &count, &status);
         EXPECT_EQ(status, 0);
         EXPECT_EQ(count, 0);
       }},
      {"ALLDRIVES",
       [] {
         int16_t count = 0;
         ::ALLDRIVES(&count);
         EXPECT_EQ(count, 3);  // C: alone
       }},
      {"READP",
       [] {
         // Printer 2 in the call is index 1 in the PC. The same variable takes the number in and
         // brings the status out.
         default_pc().printers().set_status(1, 0xD0);
         int16_t printer = 2;
         ::READP(&printer);
         EXPECT_EQ(printer, 0xD0);
       }},
      {"RESETP",
       [] {
         // Compared with the count before the call, since earlier tests may have initialised the
         // printer too.
         const int before = default_pc().printers().init_count(0);
         int16_t printer = 1;
         ::RESETP(&printer);
         EXPECT_EQ(default_pc().printers().init_count(0), before + 1);
       }},
      {"MACHINE",
       [] {
         int16_t model = -1;
         ::MACHINE(&model);
         EXPECT_EQ(model, 0xFC);
       }},
      {"DATESTR",
       [] {
         // The last field of the date is 0, yet the text says Wed, so the weekday is worked out
         // from the date.
         default_pc().dos().set_clock({1992, 9, 30, 0}, {9, 5, 7, 3});
         BasicString text = BasicString::spaces(30, '.');
         int16_t count = 0, form = 1;
         ::DATESTR(&text.desc(), &count, &form);
         default_pc().dos().use_host_clock();
         EXPECT_EQ(count, 17);
         // One character more than the count is compared: the dot after the year shows that the
         // rest of the string isn't touched.
         EXPECT_EQ(text.str().substr(0, 18), "Wed, Sep 30, 1992.");
       }},
      {"TIMESTR",
       [] {
         default_pc().dos().set_clock({1992, 9, 30, 0}, {9, 5, 7, 3});
         BasicString text = BasicString::spaces(12, '.');
         ::TIMESTR(&text.desc());
         default_pc().dos().use_host_clock();
         EXPECT_EQ(text.str(), "09:05:07.03.");
       }},
      {"GETSTRD",
       [] {
         default_pc().video_set_cursor(0, 3, 4);
         // The keys are queued before the call, because GETSTRD doesn't return until the entry is
         // finished, here by Enter.
         default_pc().keyboard().push_text("ab");
         default_pc().keyboard().push_key("Enter");
         BasicString field("    "), picture("");
         int16_t length = 0, cursor = 0, attribute = 0x1F, options = 0;
         ::GETSTRD(&field.desc(), &length, &picture.desc(), &cursor, &attribute, &options);
         EXPECT_EQ(field.str(), "ab__");
         EXPECT_EQ(length, 2);
         // The cursor position counts from 1, so after two characters it is 3. The places not
         // typed in show the fill character, an underscore.
         EXPECT_EQ(cursor, 3);
         EXPECT_EQ(default_pc().video().cell(3, 5), (Cell{'b', 0x1F}));
       }},
      {"CNFGSD",
       [] {
         int16_t overwrite = 0, insert = 0, fill = '.', tab = 2;
         BasicString brackets("<>");
         ::CNFGSD(&overwrite, &insert, &fill, &tab, &brackets.desc());
         EXPECT_EQ(overwrite, 13);
         EXPECT_EQ(default_library().editor.fill, '.');
         EXPECT_EQ(default_library().editor.right_bracket, '>');
       }},
      {"MAKEPICTURE",
       [] {
         BasicString source("@K 999");
         int16_t length = 0, code = -1;
         ::MAKEPICTURE(&source.desc(), &length, &code);
         EXPECT_EQ(code, 0);
         // The K after @ is the first letter in CFUNCTIONS, whose code in CFCODES is 1. The run
         // 999 becomes 0x1B, the length 3 and one 9, four bytes in all with the code.
         EXPECT_EQ(source.str().substr(0, static_cast<size_t>(length)), "\x01\x1B\x03" "9");
         EXPECT_EQ(default_library().STR[0], 0x01);
       }},
      {"PICTURELEN",
       [] {
         BasicString picture("\x01\x1B\x03" "9");
         int16_t positions = 0;
         ::PICTURELEN(&picture.desc(), &positions);
         EXPECT_EQ(positions, 3);
       }},
      {"MERGEPICTURE",
       [] {
         // The picture's first byte is zero, so its length must be passed. The split literal keeps
         // the nines out of the hex escape. ACTIVET is set to 0xFF beforehand to show that the
         // call replaces it.
         BasicString data("1234  "), picture(std::string("\x00" "99-99", 6));
         default_library().ACTIVET = 0xFF;
         ::MERGEPICTURE(&data.desc(), &picture.desc());
         EXPECT_EQ(data.str(), "12-34 ");
         EXPECT_EQ(default_library().ACTIVET, 0);
       }},
      {"STRIPPICTURE",
       [] {
         BasicString data("12-34"), picture(std::string("\x00" "99-99", 6));
         int16_t count = 0;
         ::STRIPPICTURE(&data.desc(), &picture.desc(), &count);
         EXPECT_EQ(count, 4);
         // The four digits close up over the dash, and the freed last place still holds a 4. Only
         // the first count characters are data.
         EXPECT_EQ(data.str(), "12344");
       }},
      {"MESHPICTURE",
       [] {
         BasicString data("12345"), picture(std::string("\x00" "99-99", 6));
         ::MESHPICTURE(&data.desc(), &picture.desc());
         // Unlike MERGEPICTURE, the dash replaces the 3 under it and nothing moves right.
         EXPECT_EQ(data.str(), "12-45");
       }},
      {"SNDON",
       [] {
         ::SNDON();
         // Bits 0 and 1 of port 61h are the timer gate and the speaker data; sound needs both.
         EXPECT_EQ(default_pc().speaker().port61() & 3, 3);
       }},
      {"SNDOFF",
       [] {
         default_pc().out(kPortSpeaker, 0xFF);
         ::SNDOFF();
         // Bits 0-3 of port 61h read back as written; 4 and 5 are the port's own.
         EXPECT_EQ(default_pc().speaker().port61() & 0x0F, 0x0C);
       }},
      {"GLISSANDO",
       [] {
         int16_t from = 440, to = 440;
         ::GLISSANDO(&from, &to);
         // The timer runs at about 1193182 Hz, and 1193182 / 440 is 2711.8, cut to 2711. Equal
         // ends make the sweep a single pitch.
         EXPECT_EQ(default_pc().speaker().count(), 2711);
         EXPECT_EQ(from, 440);
       }},
      {"GUN",
       [] {
         default_pc().keep_port_log(true);
         int16_t one = 1;
         ::GUN(&one);
         size_t writes = 0;
         // Each true comparison adds 1. The log holds other ports too, so only writes to the
         // speaker port are counted.
         for (const auto& e : default_pc().port_log()) writes += e.write && e.port == kPortSpeaker;
         default_pc().keep_port_log(false);
         EXPECT_EQ(writes, 34u);
       }},
  };
  return table;
}

TEST_F(Capi, EachEntryReachesTheDefaultLibrary) {
  std::set<std::string_view> entries;
  for (const auto& e : all_entries()) entries.insert(e.name);
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.entry);
    // A name missing from the list ends the test here, before its case runs.
    ASSERT_TRUE(entries.count(c.entry)) << "not a C entry";
    reload_default();
    c.run();
    EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
    EXPECT_STREQ(pcbas_last_error_message(), "");
  }
}

// A routine that writes its INTEGER arguments and then fails: the failure stays inside,
// the INTEGER variables are put back, an array is left as the routine left it, and a
// later call that succeeds clears the record.
TEST_F(Capi, AFailureInsideStaysInside) {
  // One kind of failure with the code and message it must be turned into. Only a std::exception
  // has a text to add, so the thrown int gives the bare message.
  struct Throw {
    std::function<void()> raise;
    int code;
    std::string message;
  };
  const Throw throws[] = {
      {[] { throw std::bad_alloc(); }, PCBAS_ERROR_NO_MEMORY, "TEST: out of memory"},
      {[] { throw std::runtime_error("disk on fire"); }, PCBAS_ERROR_INTERNAL,
       "TEST: internal failure: disk on fire"},
      {[] { throw 42; }, PCBAS_ERROR_INTERNAL, "TEST: internal failure"},
  };
  for (const auto& t : throws) {
    SCOPED_TRACE(t.message);
    int16_t a = 1, b = 2;
    int16_t list[] = {5, 6};
    BasicString s("abc");
    // guarded() hands the routine references in place of the pointers. The plain INTEGER variables
    // are saved beforehand; array_argument() marks list as an array, whose length isn't known from
    // one pointer, so its change to 7 stays.
    capi::guarded(
        "TEST",
        [&](Library&, int16_t& x, int16_t& y, int16_t& first, StringDescriptor&) {
          x = 100;
          y = 200;
          first = 7;
          t.raise();
        },
        &a, &a == &b ? &a : &b, capi::array_argument(list), &s.desc());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(list[0], 7);
    EXPECT_EQ(pcbas_last_error(), t.code);
    EXPECT_EQ(std::string(pcbas_last_error_message()), t.message);
  }
  int16_t n = 0;
  // After a success the new value is kept and nothing is put back.
  capi::guarded("TEST", [](Library&, int16_t& x) { x = 9; }, &n);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
}

// The same variable passed twice comes back as it was.
TEST_F(Capi, AVariablePassedTwiceIsPutBack) {
  // Both references name v, which goes 3, 4, 5 before the throw. The saved copies must both be
  // taken before the routine starts; one taken between the writes would bring back 4.
  int16_t v = 3;
  capi::guarded(
      "TEST",
      [](Library&, int16_t& x, int16_t& y) {
        x = 4;
        y = 5;
        throw std::bad_alloc();
      },
      &v, &v);
  EXPECT_EQ(v, 3);
}

// Through a real entry: a growth step that fails leaves BOX's arguments as they were.
TEST_F(Capi, AFailingBoxGivesItsArgumentsBack) {
  // Stands in for a screen whose growth step runs out of memory, so that the failure starts deep
  // inside BOX and not in its argument handling.
  struct FailingScreen final : ScreenSink {
    void show() override {}
    void growth_step() override { throw std::bad_alloc(); }
  } screen;
  default_session().attach_screen(screen);
  BasicString frame("ABCDEFGHI");
  int16_t rows = 3, columns = 4, attr = 0x1E, style = 1;
  ::BOX(&rows, &columns, &frame.desc(), &attr, &style);
  // Detached before the local screen goes out of scope, so that the shared session doesn't go on
  // calling it in later tests.
  default_session().detach_screen(screen);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NO_MEMORY);
  EXPECT_STREQ(pcbas_last_error_message(), "BOX: out of memory");
  EXPECT_EQ((std::vector<int16_t>{rows, columns, attr, style}),
            (std::vector<int16_t>{3, 4, 0x1E, 1}));
  EXPECT_EQ(frame.str(), "ABCDEFGHI");
}

TEST(CapiErrors, EveryCodeHasItsOwnText) {
  std::set<std::string> texts;
  for (int code : {PCBAS_OK, PCBAS_ERROR_NULL_ARGUMENT, PCBAS_ERROR_NO_MEMORY,
                   PCBAS_ERROR_INTERNAL, PCBAS_ERROR_INVALID_ARGUMENT}) {
    // insert() reports false for a text already in the set, so two codes with the same message
    // fail here.
    EXPECT_TRUE(texts.insert(pcbas_error_string(code)).second) << code;
  }
  EXPECT_STREQ(pcbas_error_string(-5), "unknown error");
}

}  // namespace
}  // namespace pcbas

namespace pcbas {
namespace {

// The services with plain values, each once through its C entry.
TEST_F(Capi, ServicesTakeAndGivePlainValues) {
  ::ZAPINI();
  EXPECT_EQ(*pcbas_ZSEG(), kColourTextSeg);
  const uint8_t text[] = "Hi";
  ::ZAPWRT(2, 3, 2, text, 0x1E);
  EXPECT_EQ(default_pc().video().cell(2, 3), (Cell{'H', 0x1E}));
  ::ZAPWRT2(2, 3, 1, reinterpret_cast<const uint8_t*>("J"), 0x70, 0x80);
  // The call passes attribute 0x70, but with 0x80 as its last argument the letter changes and the
  // cell keeps 0x1E.
  EXPECT_EQ(default_pc().video().cell(2, 3), (Cell{'J', 0x1E}));
  ::ZAPWRT(0, 0, 5, nullptr, 0x07);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NULL_ARGUMENT);
  ::ZAPWRT(0, 0, 0, nullptr, 0x07);
  // A null text is refused only when there is something to copy; with a count of 0 the pointer
  // doesn't matter.
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);

  const PcbasCharTest upper = ::TESTCHAR('a', 'U');
  EXPECT_EQ(upper.accepted, 1);
  EXPECT_EQ(upper.store, 'A');
  EXPECT_EQ(::TESTCHAR('a', '9').accepted, 0);
  EXPECT_EQ(::CHKTEMP('X'), 1);
  EXPECT_EQ(::CHKTEMP('-'), 0);
  const uint8_t body[] = {'9', '-', '9'};
  EXPECT_EQ(::GETMASKC(body, 3, 1), '-');
  EXPECT_EQ(::GETMASKC(nullptr, 3, 1), 'X');

  default_pc().keyboard().set_shift_flags(kFlagCaps);
  int16_t on = 1;
  ::KEYSTATS(&on);
  default_pc().keyboard().set_shift_flags(kFlagInsert);
  ::SHOWKEYS();
  EXPECT_EQ(default_pc().video().cell(0, 1), (Cell{'I', 0x07}));

  EXPECT_EQ(::OVERIDEM(), 2);
  EXPECT_EQ(::DOVADEM(), 2);
  // These services multiply or divide by eight with no shift by one, unlike MLOCATIONM: column 10
  // is 80 here and 72 there.
  const PcbasVirtualPoint p = ::VIRTUALM(10, 5);
  EXPECT_EQ(p.x, 80);
  EXPECT_EQ(p.y, 40);
  const PcbasCellPosition c = ::CURSORM(80, 40);
  EXPECT_EQ(c.column, 10);
  EXPECT_EQ(c.row, 5);
  ::XBOUNDM(2, 3);
  EXPECT_EQ(default_pc().mouse().state().max_x, 24);
  ::YBOUNDM(1, 1);
  EXPECT_EQ(default_pc().mouse().state().min_y, 8);
  ::RESETM2();
  EXPECT_EQ(default_pc().mouse().state().max_x, 639);
  // Moved to the corner so that the return to 320 must come from RESETM.
  default_pc().mouse().move(0, 0);
  ::RESETM();
  EXPECT_EQ(default_pc().mouse().state().x, 320);

  uint8_t word[] = {'a', 'B', '1'};
  ::CONVERT(2, word, 3);
  EXPECT_EQ(std::string(word, word + 3), "Ab1");
  EXPECT_EQ(::XUPCASEX('q'), 'Q');
  EXPECT_EQ(::XLOCASEX('Q'), 'q');
  EXPECT_EQ(::XLOCASEX(0xC4), 0xC4);
}

// The public data is the library's own, at addresses that stay put across a reload.
TEST_F(Capi, PublicDataIsTheLibrarysOwn) {
  EXPECT_EQ(std::string(pcbas_CFUNCTIONS(), pcbas_CFUNCTIONS() + 3), "KN#");
  EXPECT_EQ(*pcbas_EFLEN(), 3);
  EXPECT_EQ((std::vector<uint8_t>(pcbas_CFCODES(), pcbas_CFCODES() + 3)),
            (std::vector<uint8_t>{1, 2, 4}));
  uint8_t* str = pcbas_STR();
  EXPECT_EQ(str, default_library().STR.data());
  EXPECT_EQ(pcbas_ACTIVET(), &default_library().ACTIVET);
  EXPECT_EQ(pcbas_ZWAIT(), &default_library().ZWAIT);
  *pcbas_ACTIVET() = 1;
  EXPECT_EQ(::CHKTEMP('$'), 1);  // a numeric letter, in force now
  pcbas_reload();
  EXPECT_EQ(pcbas_STR(), str);
  EXPECT_EQ(*pcbas_ACTIVET(), 0);
}

TEST_F(Capi, TheScreenReadsBackAsText) {
  ASSERT_EQ(pcbas_locate(2, 3), PCBAS_OK);
  // Code page 437 line characters in reading order, three by three, with a blank in the middle.
  // The text read back has them as Unicode in UTF-8.
  BasicString frame("\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9");
  int16_t rows = 1, columns = 2, attr = 0x1E, style = 0;
  ::BOX(&rows, &columns, &frame.desc(), &attr, &style);
  EXPECT_EQ(pcbas_cell(2, 3), 0x1E00 | 0xDA);
  EXPECT_EQ(pcbas_cell(0, 1), -1);
  EXPECT_EQ(pcbas_cell(26, 1), -1);
  EXPECT_EQ(pcbas_cell(1, 81), -1);

  // Line characters take three bytes each in UTF-8. This box has ten, so the text needs 2025 + 20
  // = 2045 bytes and fits.
  std::vector<char> all(4096);
  const int needed = pcbas_screen_text(all.data(), static_cast<int>(all.size()));
  std::vector<std::string> lines;
  std::string text(all.data());
  // Every line, the last included, must end with a newline, or the search fails and the test
  // stops.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(needed, static_cast<int>(text.size()));
  EXPECT_EQ(lines[1].rfind("  \u250C\u2500\u2500\u2510   ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("  \u2502  \u2502   ", 0), 0u) << lines[2];

  char small[5] = "####";
  // With room for three, two characters and the terminator are written, and the return value is
  // still the full size, so a caller can tell that the text was cut.
  EXPECT_EQ(pcbas_screen_text(small, 3), needed);
  EXPECT_STREQ(small, "  ");
  // No buffer asks for the size, whatever size is given.
  EXPECT_EQ(pcbas_screen_text(nullptr, 0), needed);
  EXPECT_EQ(pcbas_screen_text(nullptr, 5), needed);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
}

TEST_F(Capi, ControlCallsRefuseWhatTheyCannotUse) {
  // Each case goes just past a limit or names something that doesn't exist: 2023 has no leap day,
  // April has 30 days, and DOS dates start in 1980.
  struct Refusal {
    const char* what;
    std::function<int()> call;
  };
  const Refusal refusals[] = {
      {"row 0", [] { return pcbas_locate(0, 1); }},
      {"column 81", [] { return pcbas_locate(1, 81); }},
      {"mode 4", [] { return pcbas_set_video_mode(4); }},
      {"mode -1", [] { return pcbas_set_video_mode(-1); }},
      {"drive 1", [] { return pcbas_map_drive('1', "."); }},
      {"no folder", [] { return pcbas_map_drive('D', "/no/such/folder/anywhere"); }},
      {"29 February 2023", [] { return pcbas_set_clock(2023, 2, 29, 0, 0, 0, 0); }},
      {"31 April", [] { return pcbas_set_clock(2024, 4, 31, 0, 0, 0, 0); }},
      {"hour 24", [] { return pcbas_set_clock(2024, 1, 1, 24, 0, 0, 0); }},
      {"year 1979", [] { return pcbas_set_clock(1979, 1, 1, 0, 0, 0, 0); }},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.call(), PCBAS_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(std::string(pcbas_last_error_message()), "");
  }
  // Drive 0 isn't a letter either, so this also shows that the null folder is noticed first.
  EXPECT_EQ(pcbas_map_drive(0, nullptr), PCBAS_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(default_pc().video().mode(), 3);
  EXPECT_FALSE(default_pc().dos().drive_folder('D').has_value());
}

// A folder the PC cannot open (here for want of a file descriptor, as an unreadable one
// fails for other users than root) is refused, and the drive keeps the folder it had.
TEST_F(Capi, AFolderThatCannotBeOpenedLeavesTheDriveAsItWas) {
  const auto before = default_pc().dos().drive_folder('C');
  ASSERT_TRUE(before.has_value());
  const std::string other = std::filesystem::temp_directory_path().string();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup() returns the lowest free descriptor number, so every number below it is in use. Closing
  // it and setting the soft limit to that number leaves the process no descriptor to open. The
  // hard limit stays as it was, which lets the soft one be raised again.
  const int next_fd = dup(0);
  ASSERT_GE(next_fd, 0);
  close(next_fd);
  rlimit none_left = saved;
  none_left.rlim_cur = static_cast<rlim_t>(next_fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none_left), 0);
  const int code = pcbas_map_drive('C', other.c_str());
  // Copied at once and judged only after the limit is restored, so that as little as possible runs
  // while nothing can be opened.
  const std::string message = pcbas_last_error_message();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(code, PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(message, "pcbas_map_drive: invalid argument: the folder cannot be opened; the drive is as it was");
  EXPECT_EQ(default_pc().dos().drive_folder('C'), before);
}

TEST_F(Capi, ControlCallsSetTheMachine) {
  EXPECT_EQ(pcbas_set_clock(2024, 2, 29, 13, 5, 9, 50), PCBAS_OK);
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
  const DosDate d = default_pc().dos_get_date();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.weekday, 4);  // a Thursday
  EXPECT_EQ(default_pc().dos_get_time().minute, 5);
  pcbas_use_host_clock();

  test::ScratchDir folder("capi-drive");
  EXPECT_EQ(pcbas_map_drive('d', folder.path().c_str()), PCBAS_OK);
  EXPECT_EQ(default_pc().dos().drive_folder('D'), std::filesystem::canonical(folder.path()));
  // The default PC outlives this test, so the mapping is removed while the folder is still in
  // place.
  default_pc().dos().unmap_drive('D');

  // The segment goes with the video mode, so ZAPINI has to run after the mode is set, and again
  // after any change between colour and mono.
  EXPECT_EQ(pcbas_set_video_mode(7), PCBAS_OK);
  ::ZAPINI();
  EXPECT_EQ(*pcbas_ZSEG(), kMonoTextSeg);
  EXPECT_EQ(pcbas_set_video_mode(1), PCBAS_OK);
  EXPECT_EQ(default_pc().video().text_columns(), 40);
  // The last cell in a 40-column mode: row 25 is stored as 24, and column 41 is refused below
  // although 80-column modes have it.
  EXPECT_EQ(pcbas_locate(25, 40), PCBAS_OK);
  EXPECT_EQ(default_pc().video().cursor().row, 24);
  EXPECT_EQ(pcbas_locate(1, 41), PCBAS_ERROR_INVALID_ARGUMENT);
  pcbas_set_video_mode(3);
}

// Keys come from the script, a step each time the program asks; once it is used up,
// Esc, so a loop waiting for a key always ends.
TEST_F(Capi, KeysComeFromTheScript) {
  ASSERT_EQ(pcbas_script("a F1 Alt+X", nullptr, 0), 0);
  // The high byte is the scan code and the low byte the character: 0x1E and 0x61 for a. F1 and
  // Alt+X have no character, so their low byte is 0.
  EXPECT_EQ(pcbas_getkey(), 0x1E61);
  EXPECT_EQ(pcbas_inkey(), 0x3B00);
  EXPECT_EQ(pcbas_getkey(), 0x2D00);
  EXPECT_EQ(pcbas_getkey(), 0x011B);
  EXPECT_EQ(pcbas_inkey(), 0x011B);
  // A key in the keyboard buffer is taken before the Esc that stands in for a used-up script.
  default_pc().keyboard().push_key('z', 0x2C);
  EXPECT_EQ(pcbas_inkey(), 0x2C7A);
}

// Under the test runner there is no terminal to take over, and nothing changes.
TEST_F(Capi, NoTerminalIsNoTerminal) {
  if (isatty(0) && isatty(1)) GTEST_SKIP() << "run from a terminal";
  EXPECT_EQ(pcbas_terminal_open(), PCBAS_ERROR_TERMINAL);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_TERMINAL);
  EXPECT_EQ(pcbas_terminal_is_open(), 0);
  // Closing a terminal that isn't open counts as a success and clears the error record.
  pcbas_terminal_close();
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
}

}  // namespace
}  // namespace pcbas
