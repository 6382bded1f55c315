// The card file: its records, and the text form they are kept in on disk. Pure data:
// no screen and no file system, so every rule of the format is tested on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cards {

// Widths of the form's fields; a stored value never passes them.
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kCompanyWidth = 30;
inline constexpr size_t kPhoneDigits = 10;
inline constexpr size_t kNotesWidth = 60;
// The amount field holds up to $999,999.99.
inline constexpr int64_t kMaxCents = 99999999;
// A card file larger than this is not one of ours.
inline constexpr size_t kMaxRecords = 10000;
inline constexpr size_t kMaxFileBytes = 4u << 20;

struct Record {
  std::string name;
  std::string company;
  std::string phone;  // the ten digits, or empty
  std::string date;   // MM/DD/YYYY, or empty
  int64_t cents = 0;  // the amount
  char paid = ' ';    // 'Y', 'N' or ' ' (not said)
  std::string notes;
  bool operator==(const Record&) const = default;
  bool empty() const { return *this == Record{}; }
};

// True for a date that exists: MM/DD/YYYY, month 1-12, the day within its month
// (leap years by the Gregorian rule), year 1 to 9999.
bool valid_date(std::string_view mmddyyyy);
// YYYYMMDD of a valid date, for sorting; "00000000" for an empty or invalid one.
std::string date_key(std::string_view mmddyyyy);

// "1,234.50" style text of an amount, sign first.
std::string format_amount(int64_t cents);

// The file form: a header line, the record count, one line per record with its seven
// fields split by tabs, and a last line with the CRC-32 of everything before it.
std::string serialize(const std::vector<Record>& records);

struct ParseResult {
  enum class Kind { kOk, kForeign, kDamaged } kind = Kind::kOk;
  std::vector<Record> records;
  std::string message;  // why the file was refused, for the user
  // A damaged file: the card lines that still read as whole cards, in file order, and
  // the line numbers (from 1) of those that do not.
  std::vector<Record> whole;
  std::vector<size_t> bad_lines;
};
// Lines may end in CR LF, as another editor may have written them.
ParseResult parse(std::string_view bytes);

inline constexpr std::string_view kHeader = "PCBAS CARD FILE 1\n";

uint32_t crc32(std::string_view bytes);

}  // namespace cards
