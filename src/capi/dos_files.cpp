// DOS files from C, on the calling thread's current session's PC: each entry returns
// the DOS error code, which is an answer and not a failure of the call, or -1 when the
// call itself fails (then pcbas_last_error says why).
#include <cstring>
#include <span>
#include <string_view>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "pc/dos.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {
namespace {

// Runs routine on the current session's Dos through guarded_value, which turns an exception or a
// session that cannot be entered into -1. The DOS codes are 16-bit and unsigned, so widened to int
// they lie in 0 to 65535 and cannot be mistaken for -1. A DOS error still counts as a completed
// call: pcbas_last_error then gives PCBAS_OK.
template <class Routine>
int dos_call(const char* entry, Routine&& routine) noexcept {
  return guarded_value(entry, -1,
                       [&](pcbas_session& s) { return static_cast<int>(routine(s.pc().dos())); });
}

// Called before dos_call, so a null pointer is refused without entering a session, and the
// caller's outputs stay as they were.
int null_argument(const char* entry) noexcept {
  record_failure(entry, PCBAS_ERROR_NULL_ARGUMENT);
  return -1;
}

// A handle as DOS numbers them; anything else is no handle at all.
bool handle_number(int handle, uint16_t& out) {
  // The range is checked before the cast, which would otherwise fold a bad number onto a real
  // handle: 0x10005 would become 5 and act on another open file, and -1 would become 0xFFFF. On
  // false, out is left alone.
  if (handle < 0 || handle > 0xFFFF) return false;
  out = static_cast<uint16_t>(handle);
  return true;
}

// The counterpart of from_c. Both copy field by field, so a field added to the identity has to be
// added in both, or it is lost between an identify call and pcbas_dos_finish_replace.
PcbasFileIdentity to_c(const FileIdentity& id) {
  PcbasFileIdentity c{};
  c.exists = id.exists ? 1 : 0;
  c.device = id.device;
  c.inode = id.inode;
  c.size = id.size;
  c.mtime_ns = id.mtime_ns;
  c.ctime_ns = id.ctime_ns;
  return c;
}

// Any nonzero exists counts as true, so a caller need not pass exactly 1.
FileIdentity from_c(const PcbasFileIdentity& c) {
  FileIdentity id;
  id.exists = c.exists != 0;
  id.device = c.device;
  id.inode = c.inode;
  id.size = c.size;
  id.mtime_ns = c.mtime_ns;
  id.ctime_ns = c.ctime_ns;
  return id;
}

using MakeFile = uint16_t (Dos::*)(std::string_view, uint16_t, uint16_t&);

// Shared by the two create entries, which differ only in the Dos member they pass. The attributes
// are cut to 16 bits without a check: 0x10020 arrives as 0x20.
int make_file(const char* entry, MakeFile make, const char* path, int attributes, int* handle) {
  if (path == nullptr || handle == nullptr) return null_argument(entry);
  return dos_call(entry, [&](Dos& dos) {
    uint16_t h = 0;
    const uint16_t rc = (dos.*make)(path, static_cast<uint16_t>(attributes), h);
    // The caller's handle is written only on success, so after a DOS error it still holds its
    // earlier value.
    if (rc == kDosOk) *handle = h;
    return rc;
  });
}

using OnPath = uint16_t (Dos::*)(std::string_view);

int on_path(const char* entry, OnPath call, const char* path) {
  if (path == nullptr) return null_argument(entry);
  return dos_call(entry, [&](Dos& dos) { return (dos.*call)(path); });
}

// Runs a search with record as the transfer area, and the program's own area back after.
template <class Search>
int search(const char* entry, PcbasFindRecord* record, Search&& step) {
  if (record == nullptr) return null_argument(entry);
  // The two records stand for the same bytes on either side of the C boundary, so a change of size
  // in one stops the build instead of letting the copies below run past the other.
  static_assert(sizeof(PcbasFindRecord) == sizeof(FindRecord));
  return dos_call(entry, [&](Dos& dos) {
    FindRecord area;
    // The record goes in as well as out, because find_next has nothing else to continue from. It
    // is copied for find_first too, so the caller's record must be readable even before the first
    // search.
    std::memcpy(area.bytes, record->bytes, sizeof area.bytes);
    // The program's area is back however the step ends: this one dies with the call.
    struct Restore {
      // get_dta is read while this object is built, before set_dta below replaces the area. The
      // destructor also runs when step throws, so the PC is not left pointing at a dead local.
      Dos& dos;
      FindRecord* before;
      ~Restore() { dos.set_dta(before); }
    } restore{dos, dos.get_dta()};
    dos.set_dta(&area);
    const uint16_t rc = step(dos);
    // Copied back whatever code the step gave, so the record can change on a DOS error too. If the
    // step throws, this is skipped and the record keeps its old bytes.
    std::memcpy(record->bytes, area.bytes, sizeof area.bytes);
    return rc;
  });
}

}  // namespace
}  // namespace pcbas::capi

using pcbas::Dos;
using pcbas::capi::dos_call;
using pcbas::capi::handle_number;
using pcbas::capi::null_argument;

extern "C" {

int pcbas_dos_create(const char* path, int attributes, int* handle) noexcept {
  return pcbas::capi::make_file("pcbas_dos_create", &Dos::create, path, attributes, handle);
}

int pcbas_dos_create_new(const char* path, int attributes, int* handle) noexcept {
  return pcbas::capi::make_file("pcbas_dos_create_new", &Dos::create_new, path, attributes,
                                handle);
}

// Gives back both the handle and the name that was made up, or neither when DOS refuses.
int pcbas_dos_create_temp(const char* folder, int attributes, int* handle, char* name) noexcept {
  constexpr const char* kEntry = "pcbas_dos_create_temp";
  if (folder == nullptr || handle == nullptr || name == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0;
    // Room for the longest 8.3 name: 8 + 1 + 3 characters and the closing zero make 13.
    char made[13] = {};
    const uint16_t rc = dos.create_temp(folder, static_cast<uint16_t>(attributes), h, made);
    if (rc == pcbas::kDosOk) {
      *handle = h;
      // All 13 bytes are copied however short the name is, so the caller's buffer must hold at
      // least 13.
      std::memcpy(name, made, sizeof made);
    }
    return rc;
  });
}

int pcbas_dos_open(const char* path, int mode, int* handle) noexcept {
  constexpr const char* kEntry = "pcbas_dos_open";
  if (path == nullptr || handle == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    // Checked before the cast to a byte, which would turn 0x102 into 0x02. The refusal is a DOS
    // code, not -1, since the call itself worked.
    if (mode < 0 || mode > 0xFF) return pcbas::kDosInvalidAccessCode;
    uint16_t h = 0;
    const uint16_t rc = dos.open(path, static_cast<uint8_t>(mode), h);
    if (rc == pcbas::kDosOk) *handle = h;
    return rc;
  });
}

int pcbas_dos_close(int handle) noexcept {
  return dos_call("pcbas_dos_close", [&](Dos& dos) {
    uint16_t h = 0;
    // A number outside the 16-bit range gets the DOS answer for a bad handle and does not reach
    // close.
    return handle_number(handle, h) ? dos.close(h) : pcbas::kDosInvalidHandle;
  });
}

int pcbas_dos_read(int handle, void* buffer, size_t size, size_t* count) noexcept {
  constexpr const char* kEntry = "pcbas_dos_read";
  // A null buffer is accepted when size is 0, as nothing is to be stored. count is always
  // required. Once the session is entered it is set to 0 before the handle is looked at, so a bad
  // handle reports no bytes.
  if (count == nullptr || (buffer == nullptr && size != 0)) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    *count = 0;
    uint16_t h = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    // Dos::read writes the caller's count directly, not through a local as the handle entries do,
    // so the count stands whatever code comes back.
    return dos.read(h, std::span<uint8_t>(static_cast<uint8_t*>(buffer), size), *count);
  });
}

int pcbas_dos_write(int handle, const void* bytes, size_t size, size_t* count) noexcept {
  constexpr const char* kEntry = "pcbas_dos_write";
  // The same rule as for reading: a null pointer passes only with size 0, and that empty write
  // still reaches Dos::write.
  if (count == nullptr || (bytes == nullptr && size != 0)) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    *count = 0;
    uint16_t h = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    return dos.write(h, std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), size),
                     *count);
  });
}

int pcbas_dos_seek(int handle, int origin, int32_t offset, uint32_t* position) noexcept {
  constexpr const char* kEntry = "pcbas_dos_seek";
  if (position == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    // The handle is checked first, so a call wrong in both gets the invalid handle code. Without
    // this test an origin of 256 would be cut to 0 and taken for a different origin.
    if (origin < 0 || origin > 0xFF) return pcbas::kDosInvalidFunction;
    uint32_t at = 0;
    const uint16_t rc = dos.seek(h, static_cast<uint8_t>(origin), offset, at);
    // The offset is signed but the position is unsigned, and the position is stored only after a
    // successful seek.
    if (rc == pcbas::kDosOk) *position = at;
    return rc;
  });
}

int pcbas_dos_commit(int handle) noexcept {
  return dos_call("pcbas_dos_commit", [&](Dos& dos) {
    uint16_t h = 0;
    return handle_number(handle, h) ? dos.commit(h) : pcbas::kDosInvalidHandle;
  });
}

int pcbas_dos_get_file_time(int handle, uint16_t* date, uint16_t* time) noexcept {
  constexpr const char* kEntry = "pcbas_dos_get_file_time";
  if (date == nullptr || time == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0, d = 0, t = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    const uint16_t rc = dos.get_file_time(h, d, t);
    // Date and time are stored together or not at all, so a caller never sees one new value beside
    // an old one.
    if (rc == pcbas::kDosOk) {
      *date = d;
      *time = t;
    }
    return rc;
  });
}

int pcbas_dos_set_file_time(int handle, uint16_t date, uint16_t time) noexcept {
  return dos_call("pcbas_dos_set_file_time", [&](Dos& dos) {
    uint16_t h = 0;
    return handle_number(handle, h) ? dos.set_file_time(h, date, time) : pcbas::kDosInvalidHandle;
  });
}

int pcbas_dos_delete(const char* path) noexcept {
  return pcbas::capi::on_path("pcbas_dos_delete", &Dos::remove, path);
}

int pcbas_dos_rename(const char* from, const char* to) noexcept {
  if (from == nullptr || to == nullptr) return null_argument("pcbas_dos_rename");
  return dos_call("pcbas_dos_rename", [&](Dos& dos) { return dos.rename(from, to); });
}

int pcbas_dos_make_directory(const char* path) noexcept {
  return pcbas::capi::on_path("pcbas_dos_make_directory", &Dos::make_directory, path);
}

int pcbas_dos_remove_directory(const char* path) noexcept {
  return pcbas::capi::on_path("pcbas_dos_remove_directory", &Dos::remove_directory, path);
}

int pcbas_dos_get_attributes(const char* path, int* attributes) noexcept {
  constexpr const char* kEntry = "pcbas_dos_get_attributes";
  if (path == nullptr || attributes == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t a = 0;
    const uint16_t rc = dos.get_attributes(path, a);
    // The 16-bit attributes widen into the int, so the stored value is never negative.
    if (rc == pcbas::kDosOk) *attributes = a;
    return rc;
  });
}

int pcbas_dos_set_attributes(const char* path, int attributes) noexcept {
  if (path == nullptr) return null_argument("pcbas_dos_set_attributes");
  return dos_call("pcbas_dos_set_attributes", [&](Dos& dos) {
    // Only the low 16 bits of attributes are passed on; higher bits are dropped without an error.
    return dos.set_attributes(path, static_cast<uint16_t>(attributes));
  });
}

int pcbas_dos_identify(const char* path, PcbasFileIdentity* identity) noexcept {
  constexpr const char* kEntry = "pcbas_dos_identify";
  if (path == nullptr || identity == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    pcbas::FileIdentity id;
    // identify takes either a path or a handle; the string_view selects the path form, and
    // pcbas_dos_identify_handle uses the other.
    const uint16_t rc = dos.identify(std::string_view(path), id);
    if (rc == pcbas::kDosOk) *identity = pcbas::capi::to_c(id);
    return rc;
  });
}

int pcbas_dos_identify_handle(int handle, PcbasFileIdentity* identity) noexcept {
  constexpr const char* kEntry = "pcbas_dos_identify_handle";
  if (identity == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    pcbas::FileIdentity id;
    const uint16_t rc = dos.identify(h, id);
    if (rc == pcbas::kDosOk) *identity = pcbas::capi::to_c(id);
    return rc;
  });
}

int pcbas_dos_begin_replace(const char* path, int* handle) noexcept {
  constexpr const char* kEntry = "pcbas_dos_begin_replace";
  if (path == nullptr || handle == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0;
    const uint16_t rc = dos.begin_replace(path, h);
    // This handle is what pcbas_dos_finish_replace takes later, so the caller has to keep it until
    // then.
    if (rc == pcbas::kDosOk) *handle = h;
    return rc;
  });
}

int pcbas_dos_finish_replace(int handle, const PcbasFileIdentity* expected,
                             PcbasFileIdentity* written) noexcept {
  constexpr const char* kEntry = "pcbas_dos_finish_replace";
  // expected is required, but written may be null for a caller that does not want the new
  // identity.
  if (expected == nullptr) return null_argument(kEntry);
  return dos_call(kEntry, [&](Dos& dos) {
    uint16_t h = 0;
    if (!handle_number(handle, h)) return pcbas::kDosInvalidHandle;
    pcbas::FileIdentity now;
    const uint16_t rc = dos.finish_replace(h, pcbas::capi::from_c(*expected), &now);
    // The new identity is handed over only on success; on a DOS error the caller's written is
    // unchanged.
    if (rc == pcbas::kDosOk && written != nullptr) *written = pcbas::capi::to_c(now);
    return rc;
  });
}

int pcbas_dos_find_first(const char* pattern, int attributes, PcbasFindRecord* record) noexcept {
  // Only the pattern is checked here, as search checks the record itself under the same entry
  // name.
  if (pattern == nullptr) return null_argument("pcbas_dos_find_first");
  return pcbas::capi::search("pcbas_dos_find_first", record, [&](Dos& dos) {
    return dos.find_first(pattern, static_cast<uint16_t>(attributes));
  });
}

// Takes no pattern: the search goes on from the bytes in record, so the caller passes the record
// as the previous find left it.
int pcbas_dos_find_next(PcbasFindRecord* record) noexcept {
  return pcbas::capi::search("pcbas_dos_find_next", record,
                             [](Dos& dos) { return dos.find_next(); });
}

}  // extern "C"
