#include "frame/symbols.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace pcbas {
namespace {

// One name space for procedures, services and data: each name once, a single upper-case
// word of up to twelve characters; a procedure takes 0 to 7 arguments.
TEST(Symbols, PublicTableIsWhole) {
  std::set<std::string_view> names;
  for (const auto& p : kProcedures) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_GE(p.arguments, 0) << p.name;
    EXPECT_LE(p.arguments, 7) << p.name;
  }
  for (auto s : kServices) EXPECT_TRUE(names.insert(s).second) << s;
  for (auto d : kPublicData) EXPECT_TRUE(names.insert(d).second) << d;
  EXPECT_EQ(names.size(), kProcedures.size() + kServices.size() + kPublicData.size());
  for (auto n : names) {
    EXPECT_LE(n.size(), 12u) << n;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(n[0]))) << n;
    for (char c : n) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) ||
                  std::isdigit(static_cast<unsigned char>(c)))
          << n;
    }
  }
}

// The argument count of a list counts its top-level entries, a marked one as one.
TEST(Symbols, ArgumentCountsTheListsEntries) {
  EXPECT_EQ(argument_count("()"), 0);
  EXPECT_EQ(argument_count("( )"), 0);
  EXPECT_EQ(argument_count("(mode)"), 1);
  EXPECT_EQ(argument_count("(count, PCBAS_ARRAY(first), order)"), 3);
  EXPECT_EQ(argument_count("(row, column, length, PCBAS_BYTES(text, length), attribute)"), 5);
  EXPECT_EQ(procedure_arguments("MCLEARM"), 0);
  EXPECT_EQ(procedure_arguments("GETSTRD"), 6);
  EXPECT_EQ(procedure_arguments("ZAPWRT"), -1);  // a service, not a procedure
}

}  // namespace
}  // namespace pcbas
