// The C entries of the services, one per line of PCBAS_SERVICES in pcbas/entries.h, on
// the calling thread's current session, and the addresses of its library's public data.
#include <type_traits>

#include "capi/barrier.h"
#include "field/mask_chars.h"
#include "field/picture.h"
#include "frame/symbols.h"
#include "keys/showkeys.h"
#include "mouse/mouse_services.h"
#include "pcbas/pcbas.h"
#include "screen/zapwrt.h"
#include "text/casestr.h"

using pcbas::capi::guarded_value;

namespace pcbas::capi {
namespace {

// A pointer to length bytes: refused when it is null and there is something to read.
template <class T>
struct Bytes {
  T* data;
  uint16_t length;
};
template <class T>
Bytes<T> bytes_argument(T* data, uint16_t length) {
  return {data, length};
}
template <class T>
bool refused(const Bytes<T>& b) {
  return b.data == nullptr && b.length != 0;
}
template <class T>
bool refused(const T&) {
  return false;
}
template <class T>
T* value_of(const Bytes<T>& b) {
  return b.data;
}
template <class T>
T value_of(T value) {
  return value;
}

// The services' C++ results as their C entries give them.
PcbasCharTest to_c(const CharTest& t) {
  return {static_cast<uint8_t>(t.accepted ? 1 : 0), t.store};
}
PcbasVirtualPoint to_c(const VirtualPoint& p) {
  return {p.x, p.y};
}
PcbasCellPosition to_c(const CellPos& c) {
  return {c.column, c.row};
}
template <class T>
T to_c(T value) {
  return value;
}

// Runs routine(library, arguments...) for a service entry: its result in C form, or T()
// when an argument is refused or the routine fails.
template <class T, class Routine, class... A>
T guarded_service(const char* entry, Routine&& routine, A... arguments) noexcept {
  if ((refused(arguments) || ...)) {
    record_failure(entry, PCBAS_ERROR_NULL_ARGUMENT);
    return T();
  }
  Entered in(entry);
  if (!in) return T();
  try {
    if constexpr (std::is_void_v<T>) {
      routine(in->library(), value_of(arguments)...);
      record_success();
      after_call(*in);
    } else {
      T result = to_c(routine(in->library(), value_of(arguments)...));
      record_success();
      after_call(*in);
      return result;
    }
  } catch (...) {
    record_exception(entry);
    return T();
  }
}

}  // namespace
}  // namespace pcbas::capi

// Each service's C++ routine takes the library first, unless it needs none.
#define PCBAS_BYTES(pointer, length) ::pcbas::capi::bytes_argument(pointer, length)
#define PCBAS_DEFINE_SERVICE(type, name, parameters, arguments)                                  \
  static_assert(::pcbas::argument_count(#arguments) ==                                          \
                    ::pcbas::capi::ParameterCount<decltype(::name)>::value,                     \
                #name " names each of its parameters once");                                    \
  extern "C" type name parameters noexcept {                                                    \
    return ::pcbas::capi::guarded_service<type>(                                                \
        #name,                                                                                  \
        [](auto& lib, auto... a) -> decltype(auto) {                                            \
          if constexpr (requires { ::pcbas::name(lib, a...); }) {                               \
            return ::pcbas::name(lib, a...);                                                    \
          } else {                                                                              \
            return ::pcbas::name(a...);                                                         \
          }                                                                                     \
        } PCBAS_AFTER_COMMA arguments);                                                         \
  }

PCBAS_SERVICES(PCBAS_DEFINE_SERVICE)

extern "C" {

// The public data. The picture tables are constants; the rest lives in the library.
const uint8_t* pcbas_CFUNCTIONS(void) noexcept { return pcbas::CFUNCTIONS.data(); }
const uint8_t* pcbas_EFLEN(void) noexcept { return &pcbas::EFLEN; }
const uint8_t* pcbas_CFCODES(void) noexcept { return pcbas::CFCODES.data(); }

uint8_t* pcbas_STR(void) noexcept {
  return guarded_value("pcbas_STR", static_cast<uint8_t*>(nullptr),
                       [](pcbas_session& s) { return s.library().STR.data(); });
}
uint8_t* pcbas_ACTIVET(void) noexcept {
  return guarded_value("pcbas_ACTIVET", static_cast<uint8_t*>(nullptr),
                       [](pcbas_session& s) { return &s.library().ACTIVET; });
}
uint8_t* pcbas_ZWAIT(void) noexcept {
  return guarded_value("pcbas_ZWAIT", static_cast<uint8_t*>(nullptr),
                       [](pcbas_session& s) { return &s.library().ZWAIT; });
}
uint16_t* pcbas_ZSEG(void) noexcept {
  return guarded_value("pcbas_ZSEG", static_cast<uint16_t*>(nullptr),
                       [](pcbas_session& s) { return &s.library().ZSEG; });
}

}  // extern "C"
