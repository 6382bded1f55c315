#include "frame/symbols.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

template <class F>
struct Arity;
template <class... A>
struct Arity<void (*)(A...)> {
  static constexpr int value = sizeof...(A);
};
template <class F>
constexpr int arity(F) {
  return Arity<F>::value;
}

TEST(Symbols, PublicTableIsWhole) {
  std::set<std::string_view> names;
  for (const auto& p : kProcedures) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_GE(p.arguments, 0) << p.name;
    EXPECT_LE(p.arguments, 7) << p.name;
  }
  for (auto s : kServices) EXPECT_TRUE(names.insert(s).second) << s;
  for (auto d : kPublicData) EXPECT_TRUE(names.insert(d).second) << d;
  EXPECT_EQ(names.size(), 41u + 18u + 7u);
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

// Every procedure the C header declares takes as many arguments as the table says.
TEST(Symbols, CHeaderMatchesTable) {
  struct Entry {
    std::string_view name;
    int arity;
  };
  const Entry entries[] = {
      {"CASESTR", arity(&::CASESTR)},
      {"CASERANGE", arity(&::CASERANGE)},
      {"SETL", arity(&::SETL)},
      {"SETR", arity(&::SETR)},
      {"BSORTN", arity(&::BSORTN)},
      {"BSORTS", arity(&::BSORTS)},
      {"SPELLNUMBER", arity(&::SPELLNUMBER)},
      {"BOX", arity(&::BOX)},
      {"GRID", arity(&::GRID)},
      {"GRIDSPAN", arity(&::GRIDSPAN)},
      {"KEYSTATS", arity(&::KEYSTATS)},
      {"GETKSTATS", arity(&::GETKSTATS)},
      {"CNFKEYS", arity(&::CNFKEYS)},
      {"KEYORDER", arity(&::KEYORDER)},
      {"JRCLICK", arity(&::JRCLICK)},
      {"DLXMOUSE", arity(&::DLXMOUSE)},
      {"MCURSORM", arity(&::MCURSORM)},
      {"MLOCATIONM", arity(&::MLOCATIONM)},
      {"MCLEARM", arity(&::MCLEARM)},
      {"MBUTTONM", arity(&::MBUTTONM)},
      {"MPRESSRELM", arity(&::MPRESSRELM)},
      {"MBOUNDM", arity(&::MBOUNDM)},
      {"SNDON", arity(&::SNDON)},
      {"SNDOFF", arity(&::SNDOFF)},
      {"GLISSANDO", arity(&::GLISSANDO)},
      {"GUN", arity(&::GUN)},
  };
  for (const auto& e : entries) {
    auto p = find_procedure(e.name);
    ASSERT_TRUE(p.has_value()) << e.name;
    EXPECT_EQ(p->arguments, e.arity) << e.name;
  }
}

}  // namespace
}  // namespace pcbas
