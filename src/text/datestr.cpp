/*
 * Builds the date and time texts from packed name tables and decimal digits. DATESTR and TIMESTR
 * check the string first, read the DOS clock once, then append pieces through a TextCursor, whose
 * place carries over from one put or DECIMALOUT to the next. The order of those calls is therefore
 * the order of the text.
 */
#include "text/datestr.h"

#include <string_view>

namespace pcbas {

namespace {

struct Piece {
  uint8_t start;
  uint8_t length;
};

// The weekday names without their common "day", and the months, each one packed text
// with a table of starts and lengths.
constexpr std::string_view DAYSTEMS = "SunMonTuesWednesThursFriSatur";
// Starts and lengths must follow the packed text: {10, 6} cuts "Wednes", to which kDayEnding adds
// "day, ".
constexpr Piece kDayPieces[7] = {{0, 3}, {3, 3}, {6, 4}, {10, 6}, {16, 5}, {21, 3}, {24, 5}};
constexpr std::string_view MONTHNAMES =
    "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecember";
constexpr Piece kMonthPieces[12] = {{0, 7},  {7, 8},  {15, 5}, {20, 5}, {25, 3}, {28, 4},
                                    {32, 4}, {36, 6}, {42, 9}, {51, 7}, {58, 8}, {66, 8}};
constexpr std::string_view kDayEnding = "day, ";
constexpr std::string_view kSeparator = kDayEnding.substr(3);  // ", "
constexpr size_t kShortName = 3;
// The longest text with a four-digit year, "Wednesday, September 30, 1992", takes 29 characters.
constexpr int16_t kMinDateText = 30;
constexpr int16_t kMinTimeText = 11;

// Stops at the string's end without an error; count rises only for bytes really stored.
void put(TextCursor& out, std::string_view s) {
  for (char c : s) {
    if (out.pos >= out.text.size()) return;
    out.text[out.pos++] = static_cast<uint8_t>(c);
    ++out.count;
  }
}

std::string_view piece(std::string_view packed, Piece p) {
  return packed.substr(p.start, p.length);
}

}  // namespace

void DECIMALOUT(TextCursor& out, uint16_t value, bool two_digits) {
  // Five digits hold the largest value, 65535. They are produced lowest first, so 30 is stored as
  // '0', '3' and written out backwards.
  char digits[5];
  size_t n = 0;
  // The test comes last so that 0 still yields one digit, which two_digits turns into "00".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  if (two_digits && n == 1) put(out, "0");
  while (n > 0) put(out, std::string_view(&digits[--n], 1));
}

void DATESTR(Library& lib, StringDescriptor& text, int16_t& count, int16_t& form) {
  if (text.length < kMinDateText || text.address == nullptr) {
    count = 0;
    return;
  }
  const DosDate date = lib.pc().dos_get_date();
  TextCursor out{bytes_of(text)};
  // DOS gives weekdays 0-6 and months 1-12; anything else is folded into range rather
  // than read past the tables.
  const std::string_view day = piece(DAYSTEMS, kDayPieces[date.weekday % 7]);
  // Months 0 and 13 both come out as January.
  const std::string_view month =
      piece(MONTHNAMES, kMonthPieces[(date.month >= 1 && date.month <= 12 ? date.month : 1) - 1]);
  if (form == 0) {
    put(out, day);
    put(out, kDayEnding);
    put(out, month);
  } else {
    // Every stem and month has at least three letters, so the cut needs no length check: "Wednes"
    // gives "Wed".
    put(out, day.substr(0, kShortName));
    put(out, kSeparator);
    put(out, month.substr(0, kShortName));
  }
  put(out, " ");
  DECIMALOUT(out, date.day, false);
  put(out, kSeparator);
  DECIMALOUT(out, date.year, false);
  count = out.count;
}

void TIMESTR(Library& lib, StringDescriptor& text) {
  if (text.length < kMinTimeText || text.address == nullptr) return;
  const DosTime time = lib.pc().dos_get_time();
  TextCursor out{bytes_of(text)};
  DECIMALOUT(out, time.hour, true);
  put(out, ":");
  DECIMALOUT(out, time.minute, true);
  put(out, ":");
  DECIMALOUT(out, time.second, true);
  put(out, ".");
  DECIMALOUT(out, time.hundredths, true);
}

}  // namespace pcbas
