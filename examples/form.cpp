// The order form of form.c in C++, through the C++ face (pcbas/pcbas.hpp): a session of
// its own, BASIC strings and arrays as objects, the procedures taking the session's
// library first, and the terminal held for as long as a Terminal lives.
//   form_cpp                      live in the terminal (headless when there is none)
//   form_cpp --script '"Ann" Enter "12" Enter'
#include <pcbas/pcbas.hpp>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// PRINT at a 1-based row and column, as LOCATE and PRINT would.
void print_at(pcbas::Library& lib, int row, int column, std::string_view text, uint8_t attribute) {
  pcbas::ZAPWRT(lib, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1),
                static_cast<uint16_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()),
                attribute);
}

// The text typed into a field of width characters at row, column, edited by GETSTRD
// under a picture source ("" any character, " 999" three digits); nothing on Esc.
std::optional<std::string> edit_field(pcbas::Session& session, int row, int column, int width,
                                      const std::string& source) {
  pcbas::Library& lib = session.library();
  pcbas::BasicString picture(source), field = pcbas::BasicString::spaces(width);
  int16_t compiled = 0, code = 0, length = 0, cursor = 1, attribute = 0x70, options = 0;
  if (!source.empty()) {
    pcbas::MAKEPICTURE(lib, picture, compiled, code);
    if (code != PCBAS_PICTURE_COMPILED) return std::nullopt;
    picture.desc().length = compiled;
  }
  session.locate(row, column);
  pcbas::GETSTRD(lib, field, length, picture, cursor, attribute, options);
  if (options != 0) return std::nullopt;
  return field.left(length);
}

}  // namespace

int main(int argc, char** argv) try {
  pcbas::Session session;
  pcbas::Library& lib = session.library();
  std::optional<pcbas::Terminal> terminal;
  if (argc == 3 && std::string_view(argv[1]) == "--script") {
    session.play(pcbas::StepScript(argv[2]));
  } else {
    try {
      terminal.emplace(session);
    } catch (const pcbas::Error& e) {
      std::fprintf(stderr, "form_cpp: %s; running headless\n", e.what());
    }
  }

  pcbas::ZAPINI(lib);
  for (int row = 1; row <= 25; ++row) print_at(lib, row, 1, std::string(80, ' '), 0x07);
  pcbas::BasicString frame("\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC");
  int16_t rows = 4, columns = 36, attribute = 0x1F, style = 0;
  session.locate(2, 3);
  pcbas::BOX(lib, rows, columns, frame, attribute, style);
  print_at(lib, 2, 5, " Order ", 0x1E);
  print_at(lib, 3, 5, "Name:", 0x1F);
  print_at(lib, 4, 5, "Items:", 0x1F);
  print_at(lib, 6, 5, "Enter ends a field, Esc leaves", 0x17);

  const std::optional<std::string> name = edit_field(session, 3, 13, 12, "");
  const std::optional<std::string> count = name ? edit_field(session, 4, 13, 3, " 999") : std::nullopt;
  if (count) {
    pcbas::BasicString upper(*name), words = pcbas::BasicString::spaces(55);
    int16_t upper_mode = PCBAS_CASE_UPPER, spelled = 0, cardinal = 0;
    int16_t number = static_cast<int16_t>(count->empty() ? 0 : std::stoi(*count));
    pcbas::CASESTR(lib, upper, upper_mode);
    pcbas::SPELLNUMBER(lib, number, words, spelled, cardinal);
    print_at(lib, 8, 3, upper.str() + " ordered " + words.left(spelled) + ".", 0x0E);

    // The fruit list, sorted, in a ruled table.
    pcbas::BasicStringArray fruits{"pear  ", "apple ", "quince", "fig   "};
    int16_t fruit_count = static_cast<int16_t>(fruits.size()), ascending = 1;
    pcbas::BSORTS(lib, fruit_count, fruits, ascending);
    pcbas::BasicString grid_frame("\xDA\xC4\xC2\xBF\xB3 \xB3\xB3\xC3\xC4\xC5\xB4\xC0\xC4\xC1\xD9");
    std::array<int16_t, 5> heights = {1, 1, 1, 1, -1};
    std::array<int16_t, 2> widths = {6, -1};
    session.locate(10, 3);
    pcbas::GRID(lib, heights, widths, grid_frame, attribute, style);
    for (size_t i = 0; i < fruits.size(); ++i) {
      print_at(lib, 11 + 2 * static_cast<int>(i), 4, fruits.str(i), 0x1F);
    }
    if (terminal) {
      print_at(lib, 20, 3, "Any key ends", 0x07);
      session.getkey();
    }
  }
  if (!terminal) std::fputs(session.screen_text().c_str(), stdout);
  return 0;
} catch (const pcbas::Error& e) {
  std::fprintf(stderr, "form_cpp: %s\n", e.what());
  return e.code() == PCBAS_ERROR_INVALID_ARGUMENT ? 2 : 1;
}
