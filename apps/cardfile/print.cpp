// Printing through the PC's printer port: the card on the form, or the list.
#include <algorithm>

#include "app.h"
#include "fields.h"

namespace cards {

namespace {

constexpr int kPrinter = 1;

// Pads with blanks or cuts, since resize does both: a name of 40 characters loses its last 9 in a
// column of 31, so the columns after it stay in line.
std::string column(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// What the status byte says is wrong, if anything; as the status line words it.
std::string fault(uint8_t s) {
  // The first test that holds names the fault: 28h has both the paper and the error bit and is
  // told as out of paper. 90h passes all four tests and gives the empty string, which print_page
  // takes as no fault.
  if (s & 0x01) return "the printer did not answer";
  if (s & 0x20) return "out of paper (its output cannot be written)";
  if (s & 0x08) return "the printer reports an error";
  if (!(s & 0x10)) return "the printer is off line";
  return "";
}

}  // namespace

bool App::print_page(const std::vector<std::string>& lines, std::string_view what) {
  if (!printer_chosen) {
    ui_.message("No printer: start with --printer FILE or --printer-command CMD", kWarning);
    ui_.cue_refused();
    return false;
  }
  // A reset first, as after paper is put in: an output that failed is tried again.
  int16_t printer = kPrinter;
  // RESETP takes the printer's number and gives back its status in the same variable, hence the
  // copy of the constant.
  pcbas::RESETP(lib_, printer);
  std::string problem = fault(static_cast<uint8_t>(printer));
  // The loop runs one past the last line, and that extra pass sends the form feed. The first fault
  // ends it, so a failed page gets no form feed.
  for (size_t i = 0; problem.empty() && i <= lines.size(); ++i) {
    // Lines end as a printer wants them; the page ends with a form feed.
    const std::string bytes = i < lines.size() ? lines[i] + "\r\n" : std::string("\f");
    problem = fault(session_.print(kPrinter, bytes));
  }
  if (!problem.empty()) {
    ui_.message("Not printed in full: " + problem, kWarning);
    ui_.cue_refused();
    status();
    return false;
  }
  ui_.message(std::string(what) + " printed");
  status();
  return true;
}

void App::print_card() {
  // Must come before r is bound, as r refers into records or to draft.
  commit_draft();
  const Record& r = current < records.size() ? records[current] : draft;
  const std::string title = current < records.size() ? "Card " + std::to_string(current + 1) +
                                                           " of " + std::to_string(records.size())
                                                     : "New card";
  std::vector<std::string> lines = {
      title + "  (" + shown_path() + ")",
      "",
      "Name:       " + r.name,
      "Company:    " + r.company,
      "Telephone:  " + phone_text(r.phone),
      "Date:       " + r.date,
      "Amount:     " + format_amount(r.cents) + "  (" + amount_in_words(lib_, r.cents) + ")",
      "Paid:       " + std::string(paid_text(r.paid)),
      "Notes:      " + r.notes,
  };
  print_page(lines, title);
}

void App::print_list() {
  commit_draft();
  std::vector<std::string> lines = {
      shown_path() + ": " + std::to_string(records.size()) +
          (records.size() == 1 ? " card" : " cards"),
      "",
      column("No.", 6) + column("Name", 31) + column("Company", 31) + column("Telephone", 15) +
          column("Date", 11) + column("Amount", 14) + "Paid",
  };
  lines.reserve(order.size() + lines.size());
  // order sets the sequence, but the number printed is the record's own place in records, so a
  // sorted list may begin with card 7.
  for (size_t i : order) {
    if (i >= records.size()) continue;
    const Record& r = records[i];
    std::string amount = format_amount(r.cents);
    // The amount is set right in 13 columns: 8 characters get 5 blanks before them. min keeps the
    // unsigned subtraction from wrapping when an amount is longer.
    lines.push_back(column(std::to_string(i + 1), 6) + column(r.name, 31) + column(r.company, 31) +
                    column(phone_text(r.phone), 15) + column(r.date, 11) +
                    std::string(13 - std::min<size_t>(13, amount.size()), ' ') + amount + " " +
                    std::string(paid_text(r.paid)));
  }
  print_page(lines, records.size() == 1 ? std::string("The list of 1 card")
                                         : "The list of " + std::to_string(records.size()) +
                                               " cards");
}

}  // namespace cards
