/*
 * Turns a text of blank-separated steps into keys, typed text and mouse actions, and plays them on
 * a VirtualPc. Parser reads one step at a time into step_ and stops at the first mistake, which
 * empties the list and leaves just the message and its line. Playing can be resumed: apply_step
 * takes the progress made so far and returns the new figure, in the units of step_size.
 */
#include "pc/step_script.h"

#include <cstdio>

#include "frame/bios_keys.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"

namespace pcbas {

namespace {

constexpr int kMaxCell = 9999;     // far past any screen; larger numbers are typos
constexpr size_t kShownStep = 40;  // how much of a bad step an error message repeats

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A step as an error message shows it: printable ASCII as it stands, other bytes in hex.
std::string shown(std::string_view step) {
  std::string out;
  for (size_t i = 0; i < step.size() && i < kShownStep; ++i) {
    // Unsigned, so that bytes from 80h up do not turn negative and print as more than two hex
    // digits.
    auto b = static_cast<unsigned char>(step[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  if (step.size() > kShownStep) out += "...";
  return out;
}

// Whole numbers "N,N" or "N,N,N" with nothing else; false on anything else.
bool numbers(std::string_view s, int* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (s.empty() || s[0] != ',') return false;
      s.remove_prefix(1);
    }
    // At most six digits are taken, so v stays at 999999 or less and cannot overflow; a seventh
    // digit fails the number. In "12,5" the first round takes 12, the second skips the comma and
    // takes 5.
    size_t n = 0;
    int v = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9' && n < 6) v = v * 10 + (s[n++] - '0');
    if (n == 0 || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return false;
    out[i] = v;
    s.remove_prefix(n);
  }
  return s.empty();
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  StepScript run() {
    StepScript script;
    while (next_step()) {
      // A step that failed still makes next_step return true, so the error is looked at before the
      // step is kept.
      if (!error_.empty()) break;
      script.steps.push_back(step_);
    }
    if (!error_.empty()) {
      script.steps.clear();
      script.error = error_;
      script.error_line = step_.line;
    }
    return script;
  }

 private:
  // Reads the next step into step_; false at the end of the text.
  bool next_step() {
    for (;;) {
      while (pos_ < text_.size() && is_blank(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ == text_.size()) return false;
      // A # opens a comment only where a step could begin; inside a word such as a#b it is an
      // ordinary character. The newline is left for the blank loop, which counts it.
      if (text_[pos_] != '#') break;
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }
    ++number_;
    step_ = Step{};
    step_.line = line_;
    if (text_[pos_] == '"') {
      quoted_text();
      return true;
    }
    size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
    word(text_.substr(start, pos_ - start));
    return true;
  }

  void fail(const std::string& what) {
    error_ =
        "line " + std::to_string(step_.line) + ", step " + std::to_string(number_) + ": " + what;
  }

  void quoted_text() {
    size_t start = pos_++;
    step_.kind = Step::Kind::kText;
    // A raw newline ends the scan, so a forgotten quote is reported on its own line instead of
    // swallowing the steps after it.
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
      char c = text_[pos_++];
      if (c != '\\') {
        step_.text += c;
        continue;
      }
      // A backslash as the last character drops to the closing quote error below.
      if (pos_ == text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
          step_.text += e;
          break;
        case 'n':
          // Carriage return, the character the Enter key gives.
          step_.text += '\r';
          break;
        case 't':
          step_.text += '\t';
          break;
        case 'e':
          step_.text += '\x1B';
          break;
        case 'x': {
          auto hex = [](char h) {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
          };
          int hi = pos_ < text_.size() ? hex(text_[pos_]) : -1;
          int lo = pos_ + 1 < text_.size() ? hex(text_[pos_ + 1]) : -1;
          // Exactly two digits are used: \x414 is 41h, the letter A, followed by a plain 4.
          if (hi < 0 || lo < 0) return fail("\\x in text needs two hex digits");
          step_.text += static_cast<char>(hi * 16 + lo);
          pos_ += 2;
          break;
        }
        default:
          return fail("unknown escape '\\" + shown(std::string_view(&e, 1)) +
                      "' in text (use \\\" \\\\ \\n \\t \\e or \\xHH)");
      }
    }
    if (pos_ == text_.size() || text_[pos_] != '"') {
      return fail("text " + shown(text_.substr(start, pos_ - start)) +
                  " has no closing quote on its line");
    }
    ++pos_;
    if (pos_ < text_.size() && !is_blank(text_[pos_])) {
      return fail("a blank must follow the closing quote of a text");
    }
  }

  void word(std::string_view w) {
    struct Mouse {
      std::string_view prefix;
      Step::Kind kind;
      int count;
    };
    static constexpr Mouse kMouse[] = {{"mouse:", Step::Kind::kMouseMove, 2},
                                       {"press:", Step::Kind::kPress, 3},
                                       {"release:", Step::Kind::kRelease, 3}};
    for (const Mouse& m : kMouse) {
      if (w.substr(0, m.prefix.size()) != m.prefix) continue;
      // For mouse: the third number stays 0 and so passes the button test.
      int v[3] = {0, 0, 0};
      step_.kind = m.kind;
      if (!numbers(w.substr(m.prefix.size()), v, m.count)) {
        return fail("'" + shown(w) + "': " + std::string(m.prefix) +
                    (m.count == 2 ? "COL,ROW" : "COL,ROW,BUTTON") + " takes whole numbers");
      }
      if (v[0] < 1 || v[1] < 1 || v[0] > kMaxCell || v[1] > kMaxCell) {
        return fail("'" + shown(w) + "': cells count from 1 (to " + std::to_string(kMaxCell) + ")");
      }
      if (v[2] > 2) return fail("'" + shown(w) + "': the button is 0 left, 1 right or 2 middle");
      step_.column = v[0];
      step_.row = v[1];
      step_.button = v[2];
      return;
    }
    auto code = bios_code(w);
    if (!code) return fail("unknown key '" + shown(w) + "'");
    step_.kind = Step::Kind::kKey;
    step_.key = *code;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int number_ = 0;
  Step step_;
  std::string error_;
};

}  // namespace

StepScript parse_steps(std::string_view text) {
  return Parser(text).run();
}

// A text counts its bytes, the other kinds count 1; an empty text is 0 and so done from the start.
size_t step_size(const Step& step) {
  return step.kind == Step::Kind::kText ? step.text.size() : 1;
}

size_t apply_step(VirtualPc& pc, const Step& step, size_t done) {
  switch (step.kind) {
    case Step::Kind::kKey:
      // Returning 0 with nothing pushed lets the key be tried again once there is room.
      if (pc.keyboard().room() == 0) return 0;
      pc.keyboard().push_key(char_of(step.key), scan_of(step.key));
      return 1;
    case Step::Kind::kText:
      if (done >= step.text.size()) return step.text.size();
      // Goes on from byte done: with 3 of 5 done and 2 more taken the result is 5.
      return done + pc.keyboard().push_text(std::string_view(step.text).substr(done));
    case Step::Kind::kMouseMove:
    case Step::Kind::kPress:
    case Step::Kind::kRelease:
      // Script cells are column first from 1, the driver's row first from 0: mouse:10,5 goes to
      // row 4, column 9. The move comes before the button so that the press or release happens at
      // that cell.
      pc.mouse().move_to_cell(step.row - 1, step.column - 1);
      if (step.kind != Step::Kind::kMouseMove) {
        pc.mouse().button(step.button, step.kind == Step::Kind::kPress);
      }
      return 1;
  }
  return 1;
}

}  // namespace pcbas
