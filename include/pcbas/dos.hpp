// DOS names for C++ programs, over the C entries of pcbas.h: what a component of a DOS
// path names, and the short names a folder's host names are shown under.
#ifndef PCBAS_DOS_HPP
#define PCBAS_DOS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcbas/pcbas.h"
#include "pcbas/session.hpp"

namespace pcbas {
inline namespace v0 {

// The name a component of a DOS path refers to ("cards.dat" gives "CARDS.DAT", a long
// name is cut to 8.3 as DOS cuts it), or nothing for what DOS refuses as a name.
inline std::optional<std::string> dos_name(const std::string& component) {
  char name[PCBAS_DOS_NAME_SIZE];
  const int n = pcbas_dos_name(component.c_str(), name);
  detail::check();
  if (n < 0) return std::nullopt;
  return std::string(name, static_cast<size_t>(n));
}

// The 8.3 names the host names of one folder are shown under, index for index; an
// empty one is left out of listings.
inline std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  std::vector<const char*> in;
  in.reserve(host_names.size());
  for (const std::string& n : host_names) in.push_back(n.c_str());
  std::vector<char> out(host_names.size() * PCBAS_DOS_NAME_SIZE);
  pcbas_dos_short_names(in.data(), static_cast<int>(in.size()),
                        reinterpret_cast<char(*)[PCBAS_DOS_NAME_SIZE]>(out.data()));
  detail::check();
  std::vector<std::string> names;
  names.reserve(host_names.size());
  for (size_t i = 0; i < host_names.size(); ++i) names.emplace_back(&out[i * PCBAS_DOS_NAME_SIZE]);
  return names;
}

}  // namespace v0
}  // namespace pcbas

#endif
