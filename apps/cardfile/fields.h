// The form's fields: where each stands, its picture, and how a card's values go into
// the field strings and come back out of them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "cards.h"
#include "families.h"

namespace cards {

struct FieldDef {
  std::string_view label;
  int row;
  int column;
  int width;
  std::string_view picture;  // source for MAKEPICTURE
};

enum FieldIndex { kName, kCompany, kPhone, kDate, kAmount, kPaid, kNotes };

inline constexpr int kFieldColumn = 16;
inline constexpr int kWordsRow = 15;

inline constexpr std::array<FieldDef, 7> kFields = {{
    {"Name", 6, kFieldColumn, 30, " UXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    {"Company", 8, kFieldColumn, 30, " XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    {"Telephone", 10, kFieldColumn, 14, " (999) 999-9999"},
    {"Date", 12, kFieldColumn, 10, "K 99/99/9999"},
    // Blanks before the sum, no run of floating $ signs; room for more digits than an
    // amount may have, so one too large is told, not cut into the cents.
    {"Amount", 14, kFieldColumn, 14, "N ###,###,##9.99"},
    {"Paid", 17, kFieldColumn, 1, " B"},
    {"Notes", 19, kFieldColumn, 60,
     " XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
}};

struct FieldBuffer {
  const FieldDef* def = nullptr;
  std::unique_ptr<pcbas::BasicString> text_;
  std::unique_ptr<pcbas::BasicString> picture_;
  pcbas::StringDescriptor& text = text_->desc();
  pcbas::StringDescriptor& picture = picture_->desc();
  int16_t length = 0;  // the text length the editor works with
  FieldBuffer(const FieldDef& d, pcbas::Library& lib);
  std::string str() const { return text_->str(); }
};

class FieldSet {
 public:
  explicit FieldSet(pcbas::Library& lib);
  // The card's values into the field strings.
  void load(pcbas::Library& lib, const Record& r);
  // Field i's text into the card; a message when it is not a value the card can hold
  // (the card then keeps its old value).
  std::string store(pcbas::Library& lib, size_t i, Record& r);

  std::array<FieldBuffer, 7> all;
};

// A card's telephone digits as "(555) 123-4567" (empty unless ten digits), and its paid
// flag as "yes", "no" or nothing: as the list and a printed page show them.
std::string phone_text(const std::string& digits);
std::string_view paid_text(char paid);

// "one thousand two hundred thirty-four dollars and fifty cents".
std::string amount_in_words(pcbas::Library& lib, int64_t cents);
// Each word with a capital first letter and the rest in lower case.
std::string proper_case(pcbas::Library& lib, std::string_view text);

}  // namespace cards
