// The list's order by one column: strings sorted with BSORTS on keys that carry the
// record's number, numbers with BSORTN, so equal values keep the order of entry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cards.h"
#include "families.h"

namespace cards {

class App;

// Columns: 0 number, 1 name, 2 company, 3 telephone, 4 date, 5 amount, 6 paid.
std::vector<size_t> sorted_order(pcbas::Library& lib, const std::vector<Record>& records,
                                 size_t column, bool descending);

void sort_records(pcbas::Library& lib, App& app, size_t column, bool descending);

}  // namespace cards
