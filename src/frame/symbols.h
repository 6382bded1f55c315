// Every public symbol of the library, in one table the code checks itself against. The
// table is made from the lists of pcbas/entries.h, so a procedure, service or datum is
// named in one place.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "pcbas/entries.h"

namespace pcbas {

struct ProcedureSymbol {
  std::string_view name;
  int arguments;
};

// The number of entries in a parenthesised argument list as the lists write it, such as
// "(text, PCBAS_ARRAY(first), mode)" (3) or "()" (0).
constexpr int argument_count(std::string_view list) {
  int depth = 0, commas = 0;
  bool any = false;
  for (char c : list) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 1 && c == ',') {
      ++commas;
    } else if (depth >= 1 && c != ' ') {
      any = true;
    }
  }
  return any ? commas + 1 : 0;
}

#define PCBAS_SYMBOL_PROCEDURE(name, parameters, arguments) \
  ProcedureSymbol{#name, argument_count(#arguments)},
#define PCBAS_SYMBOL_SERVICE(type, name, parameters, arguments) std::string_view{#name},
#define PCBAS_SYMBOL_DATUM(type, name, count) std::string_view{#name},
inline constexpr auto kProcedures = std::to_array({PCBAS_PROCEDURES(PCBAS_SYMBOL_PROCEDURE)});
inline constexpr auto kServices = std::to_array({PCBAS_SERVICES(PCBAS_SYMBOL_SERVICE)});
inline constexpr auto kPublicData = std::to_array({PCBAS_PUBLIC_DATA(PCBAS_SYMBOL_DATUM)});
#undef PCBAS_SYMBOL_PROCEDURE
#undef PCBAS_SYMBOL_SERVICE
#undef PCBAS_SYMBOL_DATUM

constexpr std::optional<ProcedureSymbol> find_procedure(std::string_view name) {
  for (const auto& p : kProcedures) {
    if (p.name == name) return p;
  }
  return std::nullopt;
}

// The argument count of a procedure, or -1 for a name that is not one.
constexpr int procedure_arguments(std::string_view name) {
  const auto p = find_procedure(name);
  return p ? p->arguments : -1;
}

}  // namespace pcbas
