/*
 * Works out the order of the records by one column as a list of their indexes, leaving the records
 * where they are. The library sorts rearrange bare values, so each path needs its own way back to
 * the record: text columns read the index from the end of the sorted key, number columns take it
 * from a queue of the records that hold the value. sort_records stores the result in app.order and
 * leaves app.sort_column to its caller.
 */
#include "list_sort.h"

#include <cstdio>
#include <deque>
#include <map>

#include "app.h"

namespace cards {

namespace {

// Equal widths keep the appended record number out of the comparison of names. Unpadded, ANN with
// its number would come after ANN LEE, as a digit ranks above a space. Longer text is cut.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string key_of(pcbas::Library& lib, const Record& r, size_t column) {
  switch (column) {
    case 1:
    case 2: {
      // Upper case, so the order does not depend on how a name was typed.
      pcbas::BasicString s(padded(column == 1 ? r.name : r.company, 30));
      int16_t upper = PCBAS_CASE_UPPER;
      pcbas::CASESTR(lib, s, upper);
      return s.str();
    }
    case 3:
      return padded(r.phone, kPhoneDigits);
    case 4:
      return date_key(r.date);
    default: {
      char buf[32];
      // Adding kMaxCents lifts negative amounts down to -kMaxCents to zero or more, and the
      // leading zeros make text order follow the amounts.
      std::snprintf(buf, sizeof buf, "%09lld", static_cast<long long>(r.cents + kMaxCents));
      return buf;
    }
  }
}

int16_t number_of(const Record& r, size_t index, size_t column) {
  if (column == 0) return static_cast<int16_t>(index + 1);
  return static_cast<int16_t>(r.paid == 'Y' ? 2 : r.paid == 'N' ? 1 : 0);
}

}  // namespace

std::vector<size_t> sorted_order(pcbas::Library& lib, const std::vector<Record>& records,
                                 size_t column, bool descending) {
  std::vector<size_t> order;
  size_t n = records.size();
  if (n == 0) return order;
  int16_t count = static_cast<int16_t>(std::min<size_t>(n, 32767));
  int16_t direction = descending ? 0 : 1;
  if (column == 0 || column == 6) {
    std::vector<int16_t> values(n);
    // Paid values 2, 1, 2 give the queues 1: {1} and 2: {0, 2}. Ascending that reads back as 1, 0,
    // 2 and descending as 0, 2, 1.
    std::map<int16_t, std::deque<size_t>> holders;
    for (size_t i = 0; i < n; ++i) {
      values[i] = number_of(records[i], i, column);
      holders[values[i]].push_back(i);
    }
    pcbas::BSORTN(lib, count, values[0], direction);
    for (int16_t v : values) {
      order.push_back(holders[v].front());
      holders[v].pop_front();
    }
    return order;
  }
  // Each key ends in the record's number; descending, the number counts down, so
  // records with equal values stay in the order they were entered.
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05zu", descending ? 99999 - i : i);
    keys.push_back(key_of(lib, records[i], column) + number);
  }
  pcbas::BasicStringArray elements = pcbas::BasicStringArray::of(keys);
  pcbas::BSORTS(lib, count, elements[0], direction);
  for (size_t i = 0; i < n; ++i) {
    std::string k = elements.str(i);
    // The number is the key's last five digits. Descending, records 0 and 1 carry 99999 and 99998,
    // and the subtraction turns them back into 0 and 1.
    size_t index = static_cast<size_t>(std::stoul(k.substr(k.size() - 5)));
    order.push_back(descending ? 99999 - index : index);
  }
  return order;
}

void sort_records(pcbas::Library& lib, App& app, size_t column, bool descending) {
  app.order = sorted_order(lib, app.records, column, descending);
}

}  // namespace cards
