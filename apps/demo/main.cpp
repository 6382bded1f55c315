// For now the demo prints what a few procedures give back.
#include <cstdio>
#include <string>

#include "pcbas/pcbas.h"

int main() {
  const int16_t numbers[] = {0, 21, 101, 1005, 12345, -1};
  for (int16_t n : numbers) {
    for (int16_t form = 0; form < 2; ++form) {
      std::string buf(55, ' ');
      StringDescriptor d{55, reinterpret_cast<unsigned char*>(buf.data())};
      int16_t number = n, count = 0, f = form;
      SPELLNUMBER(&number, &d, &count, &f);
      std::printf("%6u %-8s %.*s\n", static_cast<unsigned>(static_cast<uint16_t>(n)),
                  form ? "ordinal" : "cardinal", count <= 55 ? count : 55, buf.c_str());
    }
  }
  return 0;
}
