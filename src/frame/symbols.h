// Every public symbol of the library, in one place the code checks itself against.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pcbas {

struct ProcedureSymbol {
  std::string_view name;
  int arguments;
};

inline constexpr std::array<ProcedureSymbol, 41> kProcedures = {{
    {"ALLDIRS", 4},    {"ALLDRIVES", 1},  {"ALLFILES", 5},  {"BOX", 5},
    {"BSORTN", 3},     {"BSORTS", 3},     {"CASERANGE", 4}, {"CASESTR", 2},
    {"DATESTR", 3},    {"DLXMOUSE", 1},   {"MCURSORM", 1},  {"MLOCATIONM", 3},
    {"MCLEARM", 0},    {"MBUTTONM", 1},   {"MPRESSRELM", 6}, {"MBOUNDM", 4},
    {"GETSTRD", 6},    {"CNFGSD", 5},     {"GLISSANDO", 2}, {"GRID", 5},
    {"GRIDSPAN", 2},   {"GUN", 1},        {"JRCLICK", 1},   {"KEYSTATS", 1},
    {"CNFKEYS", 7},    {"KEYORDER", 7},   {"GETKSTATS", 2}, {"MACHINE", 1},
    {"MAKEPICTURE", 3}, {"PICTURELEN", 2}, {"MERGEPICTURE", 2}, {"STRIPPICTURE", 3},
    {"MESHPICTURE", 2}, {"READP", 1},     {"RESETP", 1},    {"SETL", 2},
    {"SETR", 2},       {"SNDOFF", 0},     {"SNDON", 0},     {"SPELLNUMBER", 4},
    {"TIMESTR", 1},
}};

inline constexpr std::array<std::string_view, 18> kServices = {
    "DOVADEM", "VIRTUALM", "CURSORM", "XBOUNDM", "YBOUNDM", "RESETM",
    "RESETM2", "OVERIDEM", "CONVERT", "ZAPWRT",  "ZAPWRT2", "ZAPINI",
    "SHOWKEYS", "TESTCHAR", "CHKTEMP", "GETMASKC", "XUPCASEX", "XLOCASEX",
};

inline constexpr std::array<std::string_view, 7> kPublicData = {
    "CFUNCTIONS", "EFLEN", "CFCODES", "STR", "ACTIVET", "ZWAIT", "ZSEG",
};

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
