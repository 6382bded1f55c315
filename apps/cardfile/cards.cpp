/*
 * Turns card records into the check-summed text kept on disk and back again, with the date and
 * amount rules that text obeys. serialize joins the fields and closes them with a CRC-32; parse
 * undoes this, handing the card lines to read_record, which checks them field by field. In a
 * damaged file of allowed size the first problem found becomes the message, while the cards that
 * still read whole are collected beside it. Nothing is kept between calls but the CRC table, built
 * on first use.
 */
#include "cards.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cards {

namespace {

// True for an empty string too, so callers check the length themselves.
bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes digits alone, and few enough for an int: callers run digits() first and bound the length,
// six characters being the longest passed in.
int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Field bytes are what the editor lets a user type: printable ASCII.
// Printable ASCII, and the letters of code page 437 the form's fields take (80h-9Ah,
// A0h-A5h, E1h): José, Ñandú and Über are written and read back.
bool printable(std::string_view s) {
  // The bytes are taken as unsigned, or the letters from 80h up could compare as negative numbers.
  for (unsigned char c : s) {
    const bool letter = (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
    if ((c < 32 || c > 126) && !letter) return false;
  }
  return true;
}

// Reads only the form plain_cents writes: an optional minus, one to six digits, a point and
// exactly two digits. "-12.34" gives -1234; "12.3", ".50" and "1,234.50" give nothing.
std::optional<int64_t> parse_cents(std::string_view s) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  size_t dot = s.find('.');
  // The point and two digits make three characters, counted from the point to the end.
  if (s.empty() || dot == std::string_view::npos || s.size() - dot != 3) return std::nullopt;
  std::string_view whole = s.substr(0, dot), cents = s.substr(dot + 1);
  if (whole.empty() || whole.size() > 6 || !digits(whole) || !digits(cents)) return std::nullopt;
  int64_t v = int64_t{number(whole)} * 100 + number(cents);
  return negative ? -v : v;
}

// Gives one piece more than there are separators, empty ones included, so empty fields keep their
// places and an empty line is one empty piece. The pieces are views into line and last no longer
// than its bytes.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t at = line.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

std::string plain_cents(int64_t cents) {
  char buf[32];
  // The sign is written apart from the digits, since -5 / 100 is 0 and would lose it: -5 becomes
  // "-0.05".
  int64_t a = cents < 0 ? -cents : cents;
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(a / 100), static_cast<long long>(a % 100));
  return buf;
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
  // One table entry for each byte value, made by eight single-bit steps, so the loop below takes a
  // byte at a time.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The separators and digits are checked before number() reads them, and the month before it
// indexes kDays. 02/29/2000 passes and 02/29/1900 does not, as a century year is leap only when
// 400 divides it.
bool valid_date(std::string_view d) {
  if (d.size() != 10 || d[2] != '/' || d[5] != '/') return false;
  std::string_view mm = d.substr(0, 2), dd = d.substr(3, 2), yyyy = d.substr(6);
  if (!digits(mm) || !digits(dd) || !digits(yyyy)) return false;
  int m = number(mm), day = number(dd), y = number(yyyy);
  if (y < 1 || m < 1 || m > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int most = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return day <= most;
}

// Year first makes plain string order the order of time: "03/09/2024" becomes "20240309". The
// zeros for a missing date sort before every real one.
std::string date_key(std::string_view d) {
  if (!valid_date(d)) return "00000000";
  return std::string(d.substr(6, 4)) + std::string(d.substr(0, 2)) + std::string(d.substr(3, 2));
}

std::string format_amount(int64_t cents) {
  std::string plain = plain_cents(cents < 0 ? -cents : cents);
  std::string whole = plain.substr(0, plain.size() - 3), out;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: in "1234" that is before the 2,
    // so 123450 cents gives "1,234.50".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return (cents < 0 ? "-" : "") + out + plain.substr(plain.size() - 3);
}

// The fields are joined as they stand, so none may hold a tab or a line break, which would shift
// the fields when read back. An unsaid paid mark is written as an empty field.
std::string serialize(const std::vector<Record>& records) {
  std::string out(kHeader);
  out += std::to_string(records.size()) + "\n";
  for (const Record& r : records) {
    out += r.name + '\t' + r.company + '\t' + r.phone + '\t' + r.date + '\t' +
           plain_cents(r.cents) + '\t' + (r.paid == ' ' ? std::string() : std::string(1, r.paid)) +
           '\t' + r.notes + '\n';
  }
  char end[32];
  // The sum covers the header, the count and the cards, with the line end just before END; parse
  // must cut the body at the same byte.
  std::snprintf(end, sizeof end, "END %08X\n", static_cast<unsigned>(crc32(out)));
  return out + end;
}

namespace {

// One card line; empty when it is whole, else what is wrong with it.
std::string read_record(std::string_view line, Record& r) {
  std::vector<std::string_view> f = split(line, '\t');
  if (f.size() != 7) return "a record needs seven fields";
  for (auto s : f) {
    if (!printable(s)) return "a field holds a control character";
  }
  r.name = f[0];
  r.company = f[1];
  r.phone = f[2];
  r.date = f[3];
  r.notes = f[6];
  if (r.name.size() > kNameWidth || r.company.size() > kCompanyWidth ||
      r.notes.size() > kNotesWidth) {
    return "a field is too long";
  }
  if (!r.phone.empty() && (r.phone.size() != kPhoneDigits || !digits(r.phone))) {
    return "the telephone number is not ten digits";
  }
  if (!r.date.empty() && !valid_date(r.date)) return "the date is not a real date";
  auto cents = parse_cents(f[4]);
  if (!cents || *cents > kMaxCents || *cents < -kMaxCents) return "the amount is not a sum";
  r.cents = *cents;
  if (f[5].empty()) {
    r.paid = ' ';
  } else if (f[5] == "Y" || f[5] == "N") {
    r.paid = f[5][0];
  } else {
    return "paid is neither Y nor N";
  }
  return "";
}

// Tells the shape alone: "END " and eight more characters. Whether the sum is right is settled at
// the end of parse.
bool is_end_line(std::string_view line) {
  return line.size() == 12 && line.substr(0, 4) == "END ";
}

}  // namespace

ParseResult parse(std::string_view raw) {
  ParseResult result;
  // The header is compared without its line end, which is then tested as LF or CR LF. A text
  // shorter than the header fails the first test, so the later substr calls never start past its
  // end.
  if (raw.substr(0, kHeader.size() - 1) != kHeader.substr(0, kHeader.size() - 1) ||
      (raw.substr(kHeader.size() - 1, 1) != "\n" &&
       raw.substr(kHeader.size() - 1, 2) != "\r\n")) {
    result.kind = ParseResult::Kind::kForeign;
    result.message = "not a card file";
    return result;
  }
  if (raw.size() > kMaxFileBytes) {
    result.kind = ParseResult::Kind::kDamaged;
    result.message = "damaged: too large";
    return result;
  }
  // CR LF line ends become LF, the form the check sum was taken over.
  std::string lf;
  if (raw.find('\r') != std::string_view::npos) {
    lf.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      // Only a CR standing before an LF is dropped; a lone one stays and makes its card line bad.
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      lf.push_back(raw[i]);
    }
    // From here the views point into lf, which lives until parse returns; the records copy what
    // they keep.
    raw = lf;
  }
  const std::string_view bytes = raw;
  std::string problem;
  size_t problem_line = 0;
  auto note = [&](size_t line, std::string what) {
    if (problem.empty()) {
      problem = std::move(what);
      problem_line = line;
    }
  };
  // The header matched, so there is a last byte to look at. A final line end is taken off before
  // the split, or it would add an empty line.
  const bool cut = bytes.back() != '\n';
  std::vector<std::string_view> lines =
      split(cut ? bytes : bytes.substr(0, bytes.size() - 1), '\n');
  if (cut) note(0, "cut short");
  // Header, count, the records, END.
  if (lines.size() < 3) note(0, "cut short");
  std::string_view count_text = lines.size() > 1 ? lines[1] : std::string_view();
  size_t count = 0;
  // Five digits are enough for kMaxRecords and keep number() far from overflow.
  if (count_text.empty() || count_text.size() > 5 || !digits(count_text)) {
    note(2, "no record count");
  } else {
    count = static_cast<size_t>(number(count_text));
    if (count > kMaxRecords) note(2, "too many records");
  }
  const bool ended = lines.size() >= 3 && is_end_line(lines.back()) && !cut;
  // The three are the header, the count and END: a file of two cards has five lines.
  if (problem.empty() && lines.size() != count + 3) note(lines.size(), "the record count is wrong");
  // Every card line is read, so a damaged file still shows which of its cards are whole.
  // A line cut off by the end of the file is never whole, whatever is left of it.
  const size_t last = ended || cut ? lines.size() - 1 : lines.size();
  if (cut && lines.size() > 2) result.bad_lines.push_back(lines.size());
  std::vector<Record> whole;
  for (size_t i = 2; i < last && whole.size() < kMaxRecords; ++i) {
    Record r;
    std::string why = read_record(lines[i], r);
    if (why.empty()) {
      whole.push_back(std::move(r));
    } else {
      note(i + 1, why);
      result.bad_lines.push_back(i + 1);
    }
  }
  // A cut-off last line was put in before the loop, so the numbers can be out of order.
  std::sort(result.bad_lines.begin(), result.bad_lines.end());
  // A bad card line is the better thing to name; the check sum comes after it.
  if (problem.empty()) {
    std::string_view end = lines.back();
    // Takes off the END line and its own line end, leaving the bytes serialize summed.
    size_t body = bytes.size() - end.size() - 1;
    char want[32];
    std::snprintf(want, sizeof want, "END %08X",
                  static_cast<unsigned>(crc32(bytes.substr(0, body))));
    if (end != want) note(lines.size(), "the check sum does not match");
  }

  if (problem.empty()) {
    result.records = std::move(whole);
    return result;
  }
  result.kind = ParseResult::Kind::kDamaged;
  result.message = problem_line > 0
                       ? "damaged at line " + std::to_string(problem_line) + ": " + problem
                       : "damaged: " + problem;
  result.whole = std::move(whole);
  return result;
}

}  // namespace cards
