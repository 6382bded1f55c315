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
struct Arity<void(A...) noexcept> {
  static constexpr int value = sizeof...(A);
};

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

// Every procedure the C header declares is in the table, once, with as many arguments.
TEST(Symbols, CHeaderMatchesTable) {
  struct Entry {
    std::string_view name;
    int arity;
  };
  const Entry entries[] = {
#define PCBAS_ENTRY(name, parameters, arguments) {#name, Arity<decltype(::name)>::value},
      PCBAS_PROCEDURES(PCBAS_ENTRY)
#undef PCBAS_ENTRY
  };
  std::set<std::string_view> seen;
  for (const auto& e : entries) {
    EXPECT_TRUE(seen.insert(e.name).second) << e.name;
    auto p = find_procedure(e.name);
    ASSERT_TRUE(p.has_value()) << e.name;
    EXPECT_EQ(p->arguments, e.arity) << e.name;
  }
  EXPECT_GE(seen.size(), 22u);
}

// The C header declares every service and every public data symbol, and nothing else.
TEST(Symbols, CHeaderHasEveryServiceAndDatum) {
  const std::set<std::string_view> services = {
#define PCBAS_ENTRY(type, name, parameters) #name,
      PCBAS_SERVICES(PCBAS_ENTRY)
#undef PCBAS_ENTRY
  };
  EXPECT_EQ(services, std::set<std::string_view>(kServices.begin(), kServices.end()));
  const std::set<std::string_view> data = {
#define PCBAS_ENTRY(type, name, count) #name,
      PCBAS_PUBLIC_DATA(PCBAS_ENTRY)
#undef PCBAS_ENTRY
  };
  EXPECT_EQ(data, std::set<std::string_view>(kPublicData.begin(), kPublicData.end()));
}

}  // namespace
}  // namespace pcbas
