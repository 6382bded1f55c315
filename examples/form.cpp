// The order form of form.c in C++: the same procedures through pcbas.h, the fields edited
// by GETSTRD, with the BASIC
// strings and the terminal held by small RAII types.
//   form_cpp                      live in the terminal
//   form_cpp --script '"Ann" Enter "12" Enter'
#include <pcbas/pcbas.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A BASIC string: bytes with room made for them, and the descriptor the procedures take.
class BasicString {
 public:
  explicit BasicString(std::string text) : bytes_(std::move(text)) {
    desc_ = {static_cast<int16_t>(bytes_.size()), reinterpret_cast<unsigned char*>(bytes_.data())};
  }
  BasicString(const BasicString&) = delete;
  BasicString& operator=(const BasicString&) = delete;
  StringDescriptor* operator&() { return &desc_; }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
  StringDescriptor desc_{};
};

// The terminal, open for as long as this lives; headless when there is none.
class Screen {
 public:
  explicit Screen(bool headless) : open_(!headless && pcbas_terminal_open() == PCBAS_OK) {}
  ~Screen() {
    if (open_) pcbas_terminal_close();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool live() const { return open_; }

 private:
  bool open_;
};

void print_at(int row, int column, std::string_view text, uint8_t attribute) {
  ZAPWRT(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1),
         static_cast<uint16_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()),
         attribute);
}

// The text typed into a field of width characters at row, column, edited by GETSTRD
// under a picture source ("" any character, " 999" three digits); nothing on Esc.
std::optional<std::string> edit_field(int row, int column, size_t width, const std::string& source) {
  BasicString picture(source), field(std::string(width, ' '));
  int16_t compiled = 0, code = 0, length = 0, cursor = 1, attribute = 0x70, options = 0;
  if (!source.empty()) {
    MAKEPICTURE(&picture, &compiled, &code);
    if (code != 0) return std::nullopt;
    (&picture)->length = compiled;
  }
  pcbas_locate(row, column);
  GETSTRD(&field, &length, &picture, &cursor, &attribute, &options);
  if (options != 0) return std::nullopt;
  return field.str().substr(0, static_cast<size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  const bool scripted = argc == 3 && std::string_view(argv[1]) == "--script";
  if (scripted) {
    char error[120];
    if (pcbas_script(argv[2], error, sizeof error) != 0) {
      std::fprintf(stderr, "form_cpp: %s\n", error);
      return 2;
    }
  }
  Screen screen(scripted);

  for (int row = 1; row <= 25; ++row) print_at(row, 1, std::string(80, ' '), 0x07);
  BasicString frame("\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC");
  int16_t rows = 4, columns = 36, attribute = 0x1F, style = 0;
  pcbas_locate(2, 3);
  BOX(&rows, &columns, &frame, &attribute, &style);
  print_at(2, 5, " Order ", 0x1E);
  print_at(3, 5, "Name:", 0x1F);
  print_at(4, 5, "Items:", 0x1F);
  print_at(6, 5, "Enter ends a field, Esc leaves", 0x17);

  const std::optional<std::string> name = edit_field(3, 13, 12, "");
  const std::optional<std::string> count = name ? edit_field(4, 13, 3, " 999") : std::nullopt;
  if (count) {
    BasicString upper(*name), words(std::string(55, ' '));
    int16_t upper_mode = 1, number = static_cast<int16_t>(count->empty() ? 0 : std::stoi(*count));
    int16_t spelled = 0, cardinal = 0;
    CASESTR(&upper, &upper_mode);
    SPELLNUMBER(&number, &words, &spelled, &cardinal);
    print_at(8, 3, upper.str() + " ordered " + words.str().substr(0, std::min<size_t>(spelled, 55)) + ".",
             0x0E);

    std::vector<std::string> fruit_bytes = {"pear  ", "apple ", "quince", "fig   "};
    std::vector<StringDescriptor> fruits;
    for (auto& f : fruit_bytes) {
      fruits.push_back({static_cast<int16_t>(f.size()), reinterpret_cast<unsigned char*>(f.data())});
    }
    int16_t fruit_count = static_cast<int16_t>(fruits.size()), ascending = 1;
    BSORTS(&fruit_count, fruits.data(), &ascending);
    BasicString grid_frame("\xDA\xC4\xC2\xBF\xB3 \xB3\xB3\xC3\xC4\xC5\xB4\xC0\xC4\xC1\xD9");
    std::array<int16_t, 5> heights = {1, 1, 1, 1, -1};
    std::array<int16_t, 2> widths = {6, -1};
    pcbas_locate(10, 3);
    GRID(heights.data(), widths.data(), &grid_frame, &attribute, &style);
    for (size_t i = 0; i < fruit_bytes.size(); ++i) {
      print_at(11 + 2 * static_cast<int>(i), 4, fruit_bytes[i], 0x1F);
    }
    if (screen.live()) {
      print_at(20, 3, "Any key ends", 0x07);
      pcbas_getkey();
    }
  }

  if (!screen.live()) {
    std::string text(25 * 81 * 3 + 1, '\0');
    const int n = pcbas_screen_text(text.data(), static_cast<int>(text.size()));
    std::fwrite(text.data(), 1, static_cast<size_t>(std::min<int>(n, static_cast<int>(text.size()) - 1)), stdout);
  }
  return pcbas_last_error() == PCBAS_OK ? 0 : 1;
}
