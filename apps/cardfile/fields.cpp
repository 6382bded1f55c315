/*
 * Moves a card between its stored Record and the fixed-width text of the form's fields, and puts
 * values into words for display. FieldSet::load fills the buffers from a record; store takes one
 * field back, checks it and returns a message for the user, or an empty string when it was
 * accepted. The library does the picture, case and number-word work on BasicString buffers that it
 * changes in place, so results are read back out of the arguments. A refused field leaves the
 * record as it was.
 */
#include "fields.h"

#include <algorithm>

namespace cards {

namespace {

// Underscores are taken off the end only, while spaces go from both ends: "  Ann__" becomes "Ann".
// A text of nothing but these becomes empty.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '_')) s.pop_back();
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

// An empty text counts as blank too.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '_'; });
}

// Takes 0 to 65535. The library's argument is a signed 16-bit integer, so the upper half goes in
// as its bit pattern: 40000 is passed as -25536.
std::string spelled(pcbas::Library& lib, int value) {
  // 55 bytes hold every number's words.
  pcbas::BasicString words = pcbas::BasicString::spaces(55);
  int16_t number = static_cast<int16_t>(static_cast<uint16_t>(value)), count = 0, form = 0;
  pcbas::SPELLNUMBER(lib, number, words, count, form);
  // words stays 55 bytes long; count says how many of them are the answer, and the clamp keeps it
  // within the buffer.
  return words.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(count, 0, 55)));
}

}  // namespace

// The text starts as spaces at the field's full width, and the picture is compiled once here for
// later merging and stripping. Only a pointer to d is kept, so the definition must outlive the
// buffer.
FieldBuffer::FieldBuffer(const FieldDef& d, pcbas::Library& lib)
    : def(&d),
      text_(std::make_unique<pcbas::BasicString>(std::string(static_cast<size_t>(d.width), ' '))),
      picture_([&] {
        pcbas::BasicString source(d.picture);
        int16_t length = 0, code = 0;
        pcbas::MAKEPICTURE(lib, source, length, code);
        // Anything but a compiled picture leaves an empty string, not the source text.
        std::string compiled = code == PCBAS_PICTURE_COMPILED
                                   ? source.str().substr(0, static_cast<size_t>(length))
                                   : std::string();
        return std::make_unique<pcbas::BasicString>(compiled);
      }()) {}

// Buffer i is built from kFields[i], and load and store pick buffers by kName, kPhone and the
// rest, so the order of kFields must agree with those indexes.
FieldSet::FieldSet(pcbas::Library& lib)
    : all{{{kFields[0], lib},
           {kFields[1], lib},
           {kFields[2], lib},
           {kFields[3], lib},
           {kFields[4], lib},
           {kFields[5], lib},
           {kFields[6], lib}}} {}

void FieldSet::load(pcbas::Library& lib, const Record& r) {
  // Cuts or pads the value to the field's width and copies it over the bytes already there, so the
  // buffer keeps its size. The length is given apart from the value because store reads it as how
  // much of the field was typed.
  auto put = [](FieldBuffer& f, std::string_view value, int16_t length) {
    std::string s(value.substr(0, static_cast<size_t>(f.def->width)));
    s.resize(static_cast<size_t>(f.def->width), ' ');
    std::copy(s.begin(), s.end(), f.text.address);
    f.length = length;
  };
  put(all[kName], r.name, static_cast<int16_t>(r.name.size()));
  put(all[kCompany], r.company, static_cast<int16_t>(r.company.size()));
  put(all[kNotes], r.notes, static_cast<int16_t>(r.notes.size()));
  // The digits alone, with the picture's literals put in between.
  put(all[kPhone], r.phone, 14);
  // An absent number is left as plain spaces, with no literals merged in.
  if (!r.phone.empty()) pcbas::MERGEPICTURE(lib, all[kPhone].text, all[kPhone].picture);
  put(all[kDate], r.date, 10);
  std::string amount = format_amount(r.cents);
  // The field holds no thousands commas: 123450 cents is shown as "1234.50".
  amount.erase(std::remove(amount.begin(), amount.end(), ','), amount.end());
  const size_t room = static_cast<size_t>(all[kAmount].def->width);
  // Pads on the left to set the amount against the right edge; in a width of 10, "1234.50" gets
  // three spaces. min keeps the unsigned subtraction from wrapping when the amount is wider than
  // the field.
  put(all[kAmount], std::string(room - std::min(room, amount.size()), ' ') + amount,
      static_cast<int16_t>(room));
  put(all[kPaid], std::string(1, r.paid), 1);
}

std::string FieldSet::store(pcbas::Library& lib, size_t i, Record& r) {
  FieldBuffer& f = all[i];
  std::string text = f.str();
  // Only the name, company and notes go by the typed length; the other fields are read from the
  // whole text.
  std::string typed =
      text.substr(0, static_cast<size_t>(std::clamp<int16_t>(f.length, 0, f.def->width)));
  switch (i) {
    case kName: {
      // Put in proper case only when typed all in one case: "McDonald" stays. The first
      // letter is the mask's capital whatever was typed, so it does not count.
      std::string name = trim(typed);
      // An empty name is cut at 0, since substr(1) would throw on it.
      auto rest = std::string_view(name).substr(name.empty() ? 0 : 1);
      const bool lower =
          std::none_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
      const bool upper =
          std::none_of(rest.begin(), rest.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      // "JOHN SMITH" has no small letter after the first and is recased; "McDonald" has both kinds
      // and is kept as typed.
      r.name = lower || upper ? proper_case(lib, name) : name;
      break;
    }
    case kCompany:
      r.company = trim(typed);
      break;
    case kNotes:
      r.notes = trim(typed);
      break;
    case kPhone: {
      // Works on a copy, as stripping changes the text and the form still shows the original.
      pcbas::BasicString digits(text);
      int16_t count = 0;
      pcbas::STRIPPICTURE(lib, digits, f.picture, count);
      std::string d =
          digits.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(count, 0, 14)));
      if (blank(d)) {
        r.phone.clear();
      } else if (d.size() == kPhoneDigits && std::all_of(d.begin(), d.end(), ::isdigit)) {
        r.phone = d;
      } else {
        return "A telephone number has ten digits";
      }
      break;
    }
    case kDate: {
      // The digits only tell whether anything was entered, so a field with just its slashes clears
      // the date. The check itself runs on the full text.
      std::string digits;
      for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
      }
      if (digits.empty()) {
        r.date.clear();
      } else if (valid_date(text)) {
        r.date = text;
      } else {
        return "Not a real date: give it as month/day/year";
      }
      break;
    }
    case kAmount: {
      int64_t whole = 0, cents = 0;
      bool negative = false, point = false;
      int decimals = 0;
      // Spaces, commas and other characters are passed over, and a minus counts wherever it
      // stands. "-1,234.5" is gathered as 1234 and 5, and ends as -123450; an empty field gives 0.
      for (char c : text) {
        if (c == '-') negative = true;
        if (c == '.') point = true;
        if (c < '0' || c > '9') continue;
        if (point) {
          // Decimals past the second are dropped, not rounded: "1.239" is 123 cents.
          if (decimals < 2) cents = cents * 10 + (c - '0');
          ++decimals;
        } else {
          // Held just past the largest, so a sum of any length is told as too large.
          whole = std::min<int64_t>(whole * 10 + (c - '0'), kMaxCents / 100 + 1);
        }
      }
      // A single decimal means tenths, so ".5" is 50 cents.
      if (decimals == 1) cents *= 10;
      int64_t v = whole * 100 + cents;
      if (v > kMaxCents) return "Too large: an amount is at most 999,999.99";
      r.cents = negative ? -v : v;
      break;
    }
    case kPaid:
      // Any other character, a small y included, is stored as not said.
      r.paid = text[0] == 'Y' || text[0] == 'N' ? text[0] : ' ';
      break;
  }
  return "";
}

std::string phone_text(const std::string& digits) {
  // Exactly ten digits are needed for the cuts below: "0123456789" becomes "(012) 345-6789", and
  // anything else shows as nothing.
  if (digits.size() != kPhoneDigits) return "";
  return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
}

std::string_view paid_text(char paid) {
  return paid == 'Y' ? "yes" : paid == 'N' ? "no" : "";
}

std::string amount_in_words(pcbas::Library& lib, int64_t cents) {
  int64_t a = cents < 0 ? -cents : cents;
  int64_t dollars = a / 100, part = a % 100;
  // SPELLNUMBER takes up to 65535; larger sums are told as thousands and the rest, in
  // the words it uses itself ("two thousand and ninety-three").
  std::string s;
  if (dollars <= 65535) {
    s = spelled(lib, static_cast<int>(dollars));
  } else {
    // 72050 dollars is told as 72, "thousand", "and", 50; with 72500 the rest is 100 or more and
    // no "and" goes in. A rest of zero adds nothing.
    int64_t rest = dollars % 1000;
    s = spelled(lib, static_cast<int>(dollars / 1000)) + " thousand";
    if (rest > 0) s += (rest < 100 ? " and " : " ") + spelled(lib, static_cast<int>(rest));
  }
  s += dollars == 1 ? " dollar" : " dollars";
  if (part) s += " and " + spelled(lib, static_cast<int>(part)) + (part == 1 ? " cent" : " cents");
  // The sign was taken off at the start, since the number words are made from values of zero and
  // up.
  return (cents < 0 ? "minus " : "") + s;
}

// Lowers everything, then raises the first letter and those after a space, hyphen or apostrophe:
// "O'NEIL SMITH-JONES" becomes "O'Neil Smith-Jones". "MCDONALD" becomes "Mcdonald", which is why
// store passes over names typed in mixed case.
std::string proper_case(pcbas::Library& lib, std::string_view text) {
  if (text.empty()) return "";
  pcbas::BasicString s(text);
  int16_t lower = PCBAS_CASE_LOWER, upper = PCBAS_CASE_UPPER;
  pcbas::CASESTR(lib, s, lower);
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' || text[i - 1] == '\'') {
      // The library counts positions from 1, so index i is position i + 1.
      int16_t start = static_cast<int16_t>(i + 1), count = 1;
      pcbas::CASERANGE(lib, s, start, count, upper);
      (void)lower;
    }
  }
  return s.str();
}

}  // namespace cards
