// The control calls a program uses around the procedures, through pcbas.h alone, on a
// session of the test's own.
#include <gtest/gtest.h>
#include <pcbas/pcbas.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The calls tested here take no session argument and act on the one made current in SetUp, so text
// or pointer state left by one test does not reach the next.
class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = pcbas_session_new();
    ASSERT_NE(session_, nullptr);
    pcbas_session_use(session_);
  }
  void TearDown() override {
    // Taken out of use before it is freed, so the current session is never one that is already
    // gone.
    pcbas_session_use(nullptr);
    EXPECT_EQ(pcbas_session_free(session_), PCBAS_OK);
  }
  // GoogleTest runs TearDown even when SetUp fails, so this must start as null and not as an
  // indeterminate pointer.
  pcbas_session* session_ = nullptr;
};

TEST_F(Control, TheScreenAsCellsWithAndWithoutThePointer) {
  int rows = 0, columns = 0;
  ASSERT_EQ(pcbas_screen_size(&rows, &columns), PCBAS_OK);
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(columns, 80);
  // Without a buffer the call still answers the cell count, 25 * 80 = 2000, which a caller can use
  // to size one.
  EXPECT_EQ(pcbas_screen_cells(nullptr, 0, 0), 2000);
  ZAPINI();
  ZAPWRT(0, 0, 2, reinterpret_cast<const uint8_t*>("Hi"), 0x1E);
  int16_t state = 0, show = 1, row = 1, column = 2, mode = -1;
  DLXMOUSE(&state);
  MCURSORM(&show);
  // Row and column count from 1: row 1, column 2 is index (1 - 1) * 80 + (2 - 1) = 1 in the cell
  // array.
  MLOCATIONM(&row, &column, &mode);  // the pointer onto the "i"
  std::vector<uint16_t> plain(2000), shown(2000);
  ASSERT_EQ(pcbas_screen_cells(plain.data(), 2000, 0), 2000);
  ASSERT_EQ(pcbas_screen_cells(shown.data(), 2000, 1), 2000);
  EXPECT_EQ(plain[0], 0x1E00 | 'H');
  EXPECT_EQ(plain[1], 0x1E00 | 'i');
  // The attribute is the high byte: 0x1E with its low seven bits flipped is 0x1E ^ 0x7F = 0x61.
  // The character byte stays as it was.
  EXPECT_EQ(shown[1], 0x6100 | 'i') << "the cell's colours inverted";
  EXPECT_EQ(shown[0], plain[0]);
  // The one cell and the text are the screen as written too, the pointer in memory or not.
  EXPECT_EQ(pcbas_cell(1, 2), plain[1]);
  // Four bytes hold three characters and the terminator, so the blank third cell comes back as a
  // space.
  char text[4] = {};
  pcbas_screen_text(text, sizeof text);
  EXPECT_STREQ(text, "Hi ");
  // A short buffer takes what fits.
  uint16_t two[2] = {0, 0};
  // The answer is the whole screen's count, not the two cells copied.
  EXPECT_EQ(pcbas_screen_cells(two, 2, 0), 2000);
  EXPECT_EQ(two[1], plain[1]);
  EXPECT_EQ(pcbas_glyph_unicode(0xC9), 0x2554u);
  EXPECT_EQ(pcbas_glyph_unicode('A'), 0x41u);
  EXPECT_EQ(pcbas_glyph_unicode(1), 0x263Au);
}

TEST_F(Control, KeyNamesAndWakeUps) {
  // A code is the scan code in the high byte and the character in the low one: "a" is 0x1E and
  // 0x61, while Ctrl+F12 has no character and ends in 00.
  EXPECT_EQ(pcbas_key_code("Ctrl+F12"), 0x8A00);
  EXPECT_EQ(pcbas_key_code("a"), 0x1E61);
  EXPECT_EQ(pcbas_key_code("F13"), -1);
  EXPECT_EQ(pcbas_key_code(nullptr), -1);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NULL_ARGUMENT);
  // Headless nothing waits: a wake-up is taken and does nothing.
  EXPECT_EQ(pcbas_wake_after(100), PCBAS_OK);
  EXPECT_EQ(pcbas_wake_after(-1), PCBAS_ERROR_INVALID_ARGUMENT);
}

TEST_F(Control, TerminalOptionsThatCannotBeUsedAreRefused) {
  PcbasTerminalOptions o{};
  o.size = sizeof o;
  o.colours = 17;
  EXPECT_EQ(pcbas_terminal_open_with(&o), PCBAS_ERROR_INVALID_ARGUMENT);
  // The bad field is put back before the next is spoiled, so one field alone accounts for each
  // refusal.
  o.colours = 0;
  o.size = 1 << 20;
  EXPECT_EQ(pcbas_terminal_open_with(&o), PCBAS_ERROR_INVALID_ARGUMENT);
  o.size = sizeof o;
  o.growth_step_ms = -5;
  EXPECT_EQ(pcbas_terminal_open_with(&o), PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(pcbas_terminal_set_growth_step(10), PCBAS_ERROR_TERMINAL) << "none is open";
  EXPECT_EQ(pcbas_terminal_is_open(), 0);
}

// Sound goes where it is sent, and an output that cannot be had is said by the outcome,
// never printed.
TEST_F(Control, SoundIntoAFileAndNoSoundSaidByTheOutcome) {
  std::string path = std::filesystem::temp_directory_path() / "pcbas-capi-XXXXXX";
  // mkstemp writes the unique name over the X's in place, so it needs the string's own buffer. The
  // descriptor is closed at once because just the name is wanted.
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(pcbas_sound_wav(path.c_str()), PCBAS_OK);
  int16_t shots = 2;
  GUN(&shots);
  EXPECT_EQ(pcbas_sound(0), 0);
  std::ifstream wav(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(wav)), {});
  // Removed before the assertions, since a failed ASSERT_GT leaves the test and would leave the
  // file behind.
  std::remove(path.c_str());
  // The floor is 44 header bytes plus 3840, so 3884: a file with a header and no samples fails.
  ASSERT_GT(bytes.size(), 44u + 2 * 48000 * 40 / 1000) << "two shots of 24 ms";
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(pcbas_sound_wav("/no/such/folder/out.wav"), PCBAS_ERROR_IO);
  EXPECT_STREQ(pcbas_last_error_message(),
               "pcbas_sound_wav: file not written: cannot write /no/such/folder/out.wav");

  // Whether or not this machine has a sound device, nothing reaches standard error.
  testing::internal::CaptureStderr();
  const int playing = pcbas_sound(1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "");
  if (playing) {
    EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
  } else {
    EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NO_SOUND);
    // rfind from position 0 is a test for a prefix. The reason after it depends on the machine.
    EXPECT_EQ(std::string(pcbas_last_error_message()).rfind("pcbas_sound: no sound: ", 0), 0u);
  }
  pcbas_sound(0);
}

TEST_F(Control, ScriptsAreCheckedWithoutASession) {
  char error[64];
  // The result is the number of the faulty line, or 0 for a good script. Steps count on across
  // lines: a, b and c are 1 to 3, so the bad key is step 4.
  EXPECT_EQ(pcbas_script_check("a b\nc Ctrl+Nope", error, sizeof error), 2);
  EXPECT_STREQ(error, "line 2, step 4: unknown key 'Ctrl+Nope'");
  EXPECT_EQ(pcbas_script_check("\"ok\" press:1,1,0", error, sizeof error), 0);
  EXPECT_EQ(pcbas_set_end_of_input(2), PCBAS_ERROR_INVALID_ARGUMENT);
}

TEST_F(Control, TheEntryTableIsTheLists) {
  PcbasEntryInfo e{};
  int count = 0, procedures = 0, services = 0, data = 0;
  std::string box, alldirs;
  while (pcbas_entry(count, &e) == 1) {
    const std::string kind = e.kind;
    procedures += kind == "procedure";
    services += kind == "service";
    data += kind == "datum";
    if (std::string(e.name) == "BOX") box = e.parameters;
    if (std::string(e.name) == "ALLDIRS") alldirs = e.arguments;
    ++count;
  }
  // These totals are fixed here, so adding or removing an entry means changing them too.
  EXPECT_EQ(procedures, 41);
  EXPECT_EQ(services, 18);
  EXPECT_EQ(data, 7);
  EXPECT_EQ(box,
            "(int16_t * rows, int16_t * columns, StringDescriptor * frame, int16_t * attribute, "
            "int16_t * style)");
  EXPECT_EQ(alldirs, "(PCBAS_ARRAY(first), capacity_count, drive, option_status)");
  EXPECT_EQ(pcbas_entry(-1, &e), 0);
  EXPECT_EQ(pcbas_entry(0, nullptr), 0);
}

TEST_F(Control, DosNamesInC) {
  char name[PCBAS_DOS_NAME_SIZE];
  EXPECT_EQ(pcbas_dos_name("verylongname.text", name), 12);
  EXPECT_STREQ(name, "VERYLONG.TEX");
  EXPECT_EQ(pcbas_dos_name("a?b", name), -1);
  const char* hosts[] = {"Long Name.txt", "LONGNA~1.TXT"};
  char shorts[2][PCBAS_DOS_NAME_SIZE];
  // The second name is already a valid short name and keeps it, although the first, listed
  // earlier, would otherwise get ~1.
  ASSERT_EQ(pcbas_dos_short_names(hosts, 2, shorts), PCBAS_OK);
  EXPECT_STREQ(shorts[1], "LONGNA~1.TXT");
  EXPECT_STREQ(shorts[0], "LONGNA~2.TXT") << "a name that is taken is not given again";
  EXPECT_EQ(pcbas_dos_short_names(nullptr, 1, shorts), PCBAS_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(pcbas_dos_short_names(hosts, -1, shorts), PCBAS_ERROR_INVALID_ARGUMENT);
}

}  // namespace
