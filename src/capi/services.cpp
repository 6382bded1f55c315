// The C entries of the services, on the process-wide library, and the addresses of its
// public data.
#include "capi/barrier.h"
#include "field/mask_chars.h"
#include "field/picture.h"
#include "keys/showkeys.h"
#include "mouse/mouse_services.h"
#include "pcbas/pcbas.h"
#include "screen/zapwrt.h"
#include "text/casestr.h"

using pcbas::Library;
using pcbas::capi::guarded_value;
using pcbas::capi::guarded_void;

extern "C" {

void ZAPINI(void) noexcept {
  guarded_void("ZAPINI", [](Library& lib) { pcbas::ZAPINI(lib); });
}

void ZAPWRT(uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,
            uint8_t attribute) noexcept {
  if (text == nullptr && length != 0) {
    pcbas::capi::record_failure("ZAPWRT", PCBAS_ERROR_NULL_ARGUMENT);
    return;
  }
  guarded_void("ZAPWRT",
               [&](Library& lib) { pcbas::ZAPWRT(lib, row, column, length, text, attribute); });
}

void ZAPWRT2(uint8_t row, uint8_t column, uint16_t length, const uint8_t* text, uint8_t attribute,
             uint8_t mode) noexcept {
  if (text == nullptr && length != 0) {
    pcbas::capi::record_failure("ZAPWRT2", PCBAS_ERROR_NULL_ARGUMENT);
    return;
  }
  guarded_void("ZAPWRT2", [&](Library& lib) {
    pcbas::ZAPWRT2(lib, row, column, length, text, attribute, mode);
  });
}

PcbasCharTest TESTCHAR(uint8_t ch, uint8_t template_char) noexcept {
  return guarded_value("TESTCHAR", PcbasCharTest{0, 0}, [&](Library& lib) {
    const pcbas::CharTest t = pcbas::TESTCHAR(lib, ch, template_char);
    return PcbasCharTest{static_cast<uint8_t>(t.accepted ? 1 : 0), t.store};
  });
}

int CHKTEMP(uint8_t template_char) noexcept {
  return guarded_value("CHKTEMP", 0, [&](Library& lib) {
    return pcbas::CHKTEMP(lib, template_char) ? 1 : 0;
  });
}

uint8_t GETMASKC(const uint8_t* body, uint16_t length, uint16_t position) noexcept {
  if (body == nullptr) length = 0;
  return guarded_value("GETMASKC", uint8_t{0}, [&](Library& lib) {
    return pcbas::GETMASKC(lib, body, length, position);
  });
}

void SHOWKEYS(void) noexcept {
  guarded_void("SHOWKEYS", [](Library& lib) { pcbas::SHOWKEYS(lib); });
}

int16_t OVERIDEM(void) noexcept {
  return guarded_value("OVERIDEM", int16_t{0}, [](Library& lib) { return pcbas::OVERIDEM(lib); });
}

int16_t DOVADEM(void) noexcept {
  return guarded_value("DOVADEM", int16_t{0}, [](Library& lib) { return pcbas::DOVADEM(lib); });
}

PcbasVirtualPoint VIRTUALM(uint16_t column, uint16_t row) noexcept {
  return guarded_value("VIRTUALM", PcbasVirtualPoint{0, 0}, [&](Library& lib) {
    const pcbas::VirtualPoint p = pcbas::VIRTUALM(lib, column, row);
    return PcbasVirtualPoint{p.x, p.y};
  });
}

PcbasCellPosition CURSORM(uint16_t x, uint16_t y) noexcept {
  return guarded_value("CURSORM", PcbasCellPosition{0, 0}, [&](Library& lib) {
    const pcbas::CellPos c = pcbas::CURSORM(lib, x, y);
    return PcbasCellPosition{c.column, c.row};
  });
}

void XBOUNDM(uint16_t first, uint16_t last) noexcept {
  guarded_void("XBOUNDM", [&](Library& lib) { pcbas::XBOUNDM(lib, first, last); });
}

void YBOUNDM(uint16_t first, uint16_t last) noexcept {
  guarded_void("YBOUNDM", [&](Library& lib) { pcbas::YBOUNDM(lib, first, last); });
}

void RESETM(void) noexcept {
  guarded_void("RESETM", [](Library& lib) { pcbas::RESETM(lib); });
}

void RESETM2(void) noexcept {
  guarded_void("RESETM2", [](Library& lib) { pcbas::RESETM2(lib); });
}

void CONVERT(uint8_t mode, uint8_t* bytes, uint16_t count) noexcept {
  guarded_void("CONVERT", [&](Library&) { pcbas::CONVERT(mode, bytes, count); });
}

uint8_t XUPCASEX(uint8_t c) noexcept {
  return guarded_value("XUPCASEX", c, [&](Library&) { return pcbas::XUPCASEX(c); });
}

uint8_t XLOCASEX(uint8_t c) noexcept {
  return guarded_value("XLOCASEX", c, [&](Library&) { return pcbas::XLOCASEX(c); });
}

// The public data. The picture tables are constants; the rest lives in the library.
const uint8_t* pcbas_CFUNCTIONS(void) noexcept { return pcbas::CFUNCTIONS.data(); }
const uint8_t* pcbas_EFLEN(void) noexcept { return &pcbas::EFLEN; }
const uint8_t* pcbas_CFCODES(void) noexcept { return pcbas::CFCODES.data(); }

uint8_t* pcbas_STR(void) noexcept {
  return guarded_value("pcbas_STR", static_cast<uint8_t*>(nullptr),
                       [](Library& lib) { return lib.STR.data(); });
}
uint8_t* pcbas_ACTIVET(void) noexcept {
  return guarded_value("pcbas_ACTIVET", static_cast<uint8_t*>(nullptr),
                       [](Library& lib) { return &lib.ACTIVET; });
}
uint8_t* pcbas_ZWAIT(void) noexcept {
  return guarded_value("pcbas_ZWAIT", static_cast<uint8_t*>(nullptr),
                       [](Library& lib) { return &lib.ZWAIT; });
}
uint16_t* pcbas_ZSEG(void) noexcept {
  return guarded_value("pcbas_ZSEG", static_cast<uint16_t*>(nullptr),
                       [](Library& lib) { return &lib.ZSEG; });
}

}  // extern "C"
