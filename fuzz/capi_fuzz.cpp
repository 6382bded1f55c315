// The C ABI as a C program calls it, and nothing else: every procedure, service and
// public datum, the platform calls and the DOS file entries, with arguments the input
// makes. The procedure and service steps are generated from the entry lists
// (pcbas/entries.h: PCBAS_PROCEDURES, PCBAS_SERVICES, PCBAS_PUBLIC_DATA), each argument
// made by its type:
//
//   int16_t*            an INTEGER variable of any value; next to an array argument, a
//                       count no larger than that array (BSORTN's count, ALLDIRS's
//                       capacity), which is the one thing a caller must tell truly
//   StringDescriptor*   a string of 0 to a few thousand bytes, now and then of negative
//                       length
//   PCBAS_ARRAY(x)      an array of 1 to 40 elements; INTEGER arrays end in -1, as the
//                       size lists of GRID and GRIDSPAN must
//   a service pointer   a buffer as long as its PCBAS_BYTES length, or as the uint16_t
//                       length next to it
//
// A pointer the list marks PCBAS_BYTES is refused when NULL with a length not 0.
//
// Now and then an argument is NULL. Every buffer is allocated at its exact size, so ASan
// stops a read or write past it. After each call: the outcome is one of the codes, its
// message is a string, no descriptor was changed, and a NULL argument was refused. C: is
// a small tree whose links lead to a decoy folder beside it, which nothing may open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "pcbas/pcbas.h"
#include "support/scratch.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "capi_fuzz: %s\n", what.c_str());
  std::abort();
}

template <class T>
struct Array {
  T* first;
};
#define PCBAS_ARRAY(x) Array{x}

template <class T>
inline constexpr bool kIsArray = false;
template <class T>
inline constexpr bool kIsArray<Array<T>> = true;

// A service's pointer to length bytes.
template <class T>
struct Bytes {
  T* pointer;
  size_t length;
};
template <class T>
Bytes(T*, size_t) -> Bytes<T>;
#define PCBAS_BYTES(pointer, length) Bytes{pointer, static_cast<size_t>(length)}

template <class T>
inline constexpr bool kIsBytes = false;
template <class T>
inline constexpr bool kIsBytes<Bytes<T>> = true;

// The drives' folder and the decoy its links lead to.
struct Tree {
  pcbas::test::ScratchDir scratch{"capi-fuzz"};
  std::filesystem::path drive = scratch / "drive", decoy = scratch / "decoy";
  std::optional<pcbas::fuzz::DecoyWatch> decoy_watch;
  Tree() {
    namespace fs = std::filesystem;
    fs::create_directories(drive / "DOS" / "SUB");
    fs::create_directories(decoy / "INNER");
    for (const char* f : {"README.TXT", "DOS/COMMAND.COM", "a long name.text"})
      std::ofstream{drive / f};
    std::ofstream{decoy / "SECRET.TXT"};
    fs::create_directory_symlink(decoy, drive / "OUT");
    fs::create_directory_symlink("../decoy/INNER", drive / "DOS" / "UP");
    decoy_watch.emplace(decoy);
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

class Args {
 public:
  Args(const uint8_t* data, size_t size) : in_(data, size) {}
  bool empty() const { return in_.empty(); }
  uint8_t byte() { return in_.byte(); }
  uint16_t word() { return in_.word(); }
  int16_t integer() { return in_.integer(); }
  size_t length() { return in_.length(); }
  bool null() { return byte() == 0xA5; }

  // n bytes of the input's, in a block of exactly that size.
  uint8_t* bytes(size_t n) {
    uint8_t* b = block<uint8_t>(n);
    for (size_t k = 0; k < n; ++k) b[k] = byte();
    return b;
  }
  template <class T>
  T* block(size_t n) {
    auto* p = new T[n]();  // exactly n, so ASan stops a reach past it (even for n = 0)
    owned_.push_back(std::unique_ptr<void, void (*)(void*)>(p, [](void* q) {
      delete[] static_cast<T*>(q);
    }));
    return p;
  }
  StringDescriptor* string() {
    const size_t n = length();
    uint8_t* b = bytes(n);
    auto* d = block<StringDescriptor>(1);
    d->length = static_cast<int16_t>(byte() >= 240 ? -1 - static_cast<int>(n) : n);
    d->address = b;
    descriptors_.push_back({d, *d});
    return d;
  }
  // The descriptors as they were made: a routine never changes one.
  void check_descriptors(const char* entry) const {
    for (const auto& [at, was] : descriptors_)
      if (at->length != was.length || at->address != was.address)
        fail(std::string(entry) + " changed a string descriptor");
  }

 private:
  pcbas::fuzz::Bytes in_;
  std::vector<std::unique_ptr<void, void (*)(void*)>> owned_;
  std::vector<std::pair<StringDescriptor*, StringDescriptor>> descriptors_;
};

void check_outcome(const char* entry, bool had_null) {
  const int code = pcbas_last_error();
  if (code < PCBAS_OK || code > PCBAS_ERROR_TERMINAL)
    fail(std::string(entry) + " left the unknown outcome " + std::to_string(code));
  const char* message = pcbas_last_error_message();
  if (message == nullptr || (code == PCBAS_OK) != (message[0] == '\0'))
    fail(std::string(entry) + " left a message that does not fit its outcome");
  if (had_null && code != PCBAS_ERROR_NULL_ARGUMENT)
    fail(std::string(entry) + " took a NULL argument");
}

// A procedure's arguments, each by its type and by what the header's list makes of it
// (Shape: a tuple whose Array elements are the array arguments), and the call.
template <class Shape, class... P, size_t... I>
void call_procedure(Args& a, const char* name, void (*fn)(P...) noexcept,
                    std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(P);
  constexpr bool arrays[] = {kIsArray<std::tuple_element_t<I, Shape>>..., false};
  // Array lengths first, for the counts next to them.
  size_t lengths[n + 1] = {};
  size_t shortest = 40;
  for (size_t i = 0; i < n; ++i)
    if (arrays[i]) shortest = std::min(shortest, lengths[i] = 1 + a.byte() % 40);
  bool had_null = false;
  std::tuple<P...> args;
  auto make = [&]<class T>(T*& out, size_t i) {
    if (a.null()) {
      had_null = true;
      out = nullptr;
    } else if constexpr (std::is_same_v<T, int16_t>) {
      if (arrays[i]) {
        out = a.block<int16_t>(lengths[i]);
        for (size_t k = 0; k < lengths[i]; ++k)
          out[k] = a.byte() % 2 ? a.integer() : static_cast<int16_t>(a.byte() % 12);
        out[lengths[i] - 1] = -1;  // a size list's end, which the caller must give
      } else {
        out = a.block<int16_t>(1);
        const bool count = (i > 0 && arrays[i - 1]) || arrays[i + 1];
        *out = count ? static_cast<int16_t>(static_cast<int>(a.byte() % (shortest + 3)) - 2)
                     : a.integer();
      }
    } else if (arrays[i]) {
      out = a.block<StringDescriptor>(lengths[i]);
      for (size_t k = 0; k < lengths[i]; ++k) {
        const size_t len = a.length();
        out[k] = {static_cast<int16_t>(len), a.bytes(len)};
      }
    } else {
      out = a.string();
    }
  };
  (make(std::get<I>(args), I), ...);  // left to right, as the input runs
  std::apply(fn, args);
  check_outcome(name, had_null);
  a.check_descriptors(name);
}

template <class... P, class ShapeOf>
void procedure(Args& a, const char* name, void (*fn)(P...) noexcept, ShapeOf) {
  call_procedure<std::invoke_result_t<ShapeOf, P...>>(a, name, fn, std::index_sequence_for<P...>{});
}

// A service's plain arguments from the input, and its pointers: one the list marks
// PCBAS_BYTES(pointer, length) gets a buffer of that length (cut to 4000, and the length
// with it), any other one as long as the uint16_t beside it says; now and then NULL.
// Shape: what the list's (arguments) makes of them, Bytes where a pointer is marked.
template <class Shape, class R, class... P, size_t... I>
void call_service(Args& a, const char* name, R (*fn)(P...) noexcept, Shape shape,
                  std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(P);
  constexpr bool pointers[] = {std::is_pointer_v<P>..., false};
  constexpr bool lengths[] = {std::is_same_v<P, uint16_t>..., false};
  std::tuple<P...> args;
  size_t values[n + 1] = {};
  auto value = [&]<class T>(T& out, size_t i) {
    if constexpr (!std::is_pointer_v<T>) {
      values[i] = sizeof(T) == 1 ? a.byte() : a.word();
      if (lengths[i] && ((i > 0 && pointers[i - 1]) || pointers[i + 1])) values[i] %= 4001;
      out = static_cast<T>(values[i]);
    }
  };
  (value(std::get<I>(args), I), ...);
  // The marked lengths, from the values just made.
  const auto marks = std::apply(shape, args);
  bool refused = false;
  auto buffer = [&]<class T>(T& out, size_t i, const auto& mark) {
    if constexpr (std::is_pointer_v<T>) {
      size_t len = i > 0 && lengths[i - 1] ? values[i - 1] : lengths[i + 1] ? values[i + 1] : 0;
      if constexpr (kIsBytes<std::decay_t<decltype(mark)>>) len = mark.length;
      if (a.null()) {
        out = nullptr;
        if constexpr (kIsBytes<std::decay_t<decltype(mark)>>) refused = refused || len != 0;
      } else {
        out = a.bytes(len);
      }
    }
  };
  (buffer(std::get<I>(args), I, std::get<I>(marks)), ...);
  std::apply(fn, args);
  check_outcome(name, refused);
}

template <class R, class... P, class ShapeOf>
void service(Args& a, const char* name, R (*fn)(P...) noexcept, ShapeOf shape) {
  call_service(a, name, fn, shape, std::index_sequence_for<P...>{});
}

template <class T>
Array(T*) -> Array<T>;

#define PROCEDURE_STEP(name, parameters, arguments)                                  \
  [](Args& a) { procedure(a, #name, &::name, [] parameters { return std::tuple arguments; }); },
#define SERVICE_STEP(type, name, parameters, arguments) \
  [](Args& a) { service(a, #name, &::name, [] parameters { return std::tuple arguments; }); },
// A public datum: read whole, and a writable one given the input's bytes.
template <class T>
void datum(Args& a, const char* name, T* p, size_t count) {
  if (p == nullptr) fail(std::string(name) + " gave no address");
  for (size_t k = 0; k < count; ++k) {
    if constexpr (std::is_const_v<T>) {
      volatile T v = p[k];
      (void)v;
    } else {
      p[k] = static_cast<T>(a.byte() % 2 ? a.word() : a.byte() % 4);
    }
  }
}
#define DATA_STEP(type, name, count) \
  [](Args& a) { datum(a, "pcbas_" #name, pcbas_##name(), count); },

using Step = void (*)(Args&);

// Folders C: and others may be mapped to: inside the tree, missing, a file.
std::string folder_for(uint8_t b) {
  const Tree& t = tree();
  switch (b % 4) {
    case 0: return t.drive.string();
    case 1: return (t.drive / "DOS").string();
    case 2: return (t.drive / "NOSUCH").string();
    default: return (t.drive / "README.TXT").string();
  }
}

void control(const char* name) { check_outcome(name, false); }

// A DOS file entry's return: -1 exactly when it was given a NULL, else a DOS code.
void dos_outcome(const char* name, int rc, bool had_null) {
  if ((rc == -1) != had_null || rc < -1 || rc > 0xFF)
    fail(std::string(name) + " returned " + std::to_string(rc));
  check_outcome(name, had_null);
}

// The paths the DOS file entries are given: files of the tree, names through its links
// out, a folder, names above the root, and the two names the step may make and change
// (removed after each input).
const char* dos_path(uint8_t b) {
  static const char* const kPaths[] = {
      "C:\\W.TMP", "C:\\W2.TMP", "C:\\WD", "C:\\README.TXT", "C:\\DOS\\COMMAND.COM",
      "C:\\OUT\\SECRET.TXT", "C:\\DOS\\UP\\X.TMP", "C:\\..\\decoy\\SECRET.TXT", "C:\\DOS",
      "", "Q:\\W.TMP", "C:\\*.*", "C:\\DOS\\*.*", "C:\\OUT\\*.*", "\\LONGNA~1.TEX"};
  return kPaths[b % std::size(kPaths)];
}

// Only the step's own names are made, written, renamed or removed.
const char* dos_own_path(uint8_t b) { return dos_path(static_cast<uint8_t>(b % 3)); }

void dos_step(Args& a) {
  const uint8_t what = a.byte();
  const bool null = a.null();
  const int handle = a.byte() % 2 ? a.byte() % 22 : a.integer();
  int h = 0;
  size_t count = 0;
  int rc = 0;
  const char* name = "";
  bool passed_null = null;  // where the entry takes a pointer the step made NULL
  switch (what % 12) {
    case 0:
      name = "pcbas_dos_open";
      rc = pcbas_dos_open(null ? nullptr : dos_path(a.byte()), a.byte() % 4 ? 0 : a.byte(), &h);
      break;
    case 1:
      name = "pcbas_dos_create";
      rc = a.byte() % 2 ? pcbas_dos_create(dos_own_path(a.byte()), a.byte(), null ? nullptr : &h)
                        : pcbas_dos_create_new(dos_own_path(a.byte()), a.byte(), null ? nullptr : &h);
      break;
    case 2: {
      name = "pcbas_dos_read";
      const size_t size = a.byte() % 2 ? a.byte() : a.word();
      uint8_t* buffer = a.bytes(size);
      passed_null = null && size != 0;
      rc = pcbas_dos_read(handle, passed_null ? nullptr : buffer, size, &count);
      if (rc == 0 && count > size) fail("pcbas_dos_read counted more than its buffer");
      break;
    }
    case 3: {
      name = "pcbas_dos_write";
      const size_t size = a.byte() % 2 ? a.byte() : a.word() % 8192;
      const uint8_t* bytes = a.bytes(size);
      rc = pcbas_dos_write(handle, bytes, size, null ? nullptr : &count);
      break;
    }
    case 4: {
      name = "pcbas_dos_seek";
      uint32_t at = 0;
      rc = pcbas_dos_seek(handle, a.byte() % 4, static_cast<int32_t>(a.integer()) * a.byte(),
                          null ? nullptr : &at);
      break;
    }
    case 5:
      name = "pcbas_dos_close";
      passed_null = false;
      rc = pcbas_dos_close(handle);
      break;
    case 6: {
      name = "pcbas_dos_identify";
      PcbasFileIdentity id{};
      rc = a.byte() % 2 ? pcbas_dos_identify(dos_path(a.byte()), null ? nullptr : &id)
                        : pcbas_dos_identify_handle(handle, null ? nullptr : &id);
      break;
    }
    case 7: {
      name = "pcbas_dos_finish_replace";
      if (a.byte() % 2) {
        rc = pcbas_dos_begin_replace(dos_own_path(a.byte()), null ? nullptr : &h);
        name = "pcbas_dos_begin_replace";
        break;
      }
      PcbasFileIdentity expected{}, written{};
      if (a.byte() % 2) pcbas_dos_identify(dos_own_path(a.byte()), &expected);
      rc = pcbas_dos_finish_replace(handle, null ? nullptr : &expected, &written);
      break;
    }
    case 8: {
      name = "pcbas_dos_find_first";
      PcbasFindRecord record{};
      rc = pcbas_dos_find_first(null ? nullptr : dos_path(a.byte()), a.byte(), &record);
      for (int n = 0; rc == 0 && n < 50; ++n) {
        if (!std::memchr(record.bytes + PCBAS_FIND_NAME, 0, sizeof record.bytes - PCBAS_FIND_NAME))
          fail("a found name without its end");
        if (std::strstr(reinterpret_cast<const char*>(record.bytes + PCBAS_FIND_NAME), "SECRET"))
          fail("a search showed a name outside the drive");
        rc = pcbas_dos_find_next(&record);
      }
      break;
    }
    case 9: {
      name = "pcbas_dos_get_attributes";
      int attributes = 0;
      if (a.byte() % 2) {
        rc = pcbas_dos_get_attributes(dos_path(a.byte()), null ? nullptr : &attributes);
      } else {
        name = "pcbas_dos_set_attributes";
        rc = pcbas_dos_set_attributes(null ? nullptr : dos_own_path(a.byte()), a.byte() & 0x21);
      }
      break;
    }
    case 10: {
      const uint8_t b = a.byte();
      name = b % 3 == 0 ? "pcbas_dos_rename" : b % 3 == 1 ? "pcbas_dos_delete" : "pcbas_dos_make_directory";
      const char* path = null ? nullptr : dos_own_path(a.byte());
      rc = b % 3 == 0   ? pcbas_dos_rename(path, dos_own_path(a.byte()))
           : b % 3 == 1 ? (a.byte() % 2 ? pcbas_dos_delete(path) : pcbas_dos_remove_directory(path))
                        : pcbas_dos_make_directory(path);
      break;
    }
    default: {
      name = "pcbas_dos_get_file_time";
      uint16_t date = 0, time = 0;
      if (a.byte() % 2) {
        rc = pcbas_dos_get_file_time(handle, null ? nullptr : &date, &time);
      } else {
        name = "pcbas_dos_set_file_time";
        passed_null = false;
        rc = pcbas_dos_set_file_time(handle, a.word(), a.word());
      }
      break;
    }
  }
  dos_outcome(name, rc, passed_null);
}

// What the DOS file step made or opened goes before the next input.
void dos_clean_up() {
  for (int h = 5; h < 20; ++h) pcbas_dos_close(h);
  pcbas_dos_set_attributes("C:\\W.TMP", 0);
  pcbas_dos_set_attributes("C:\\W2.TMP", 0);
  pcbas_dos_delete("C:\\W.TMP");
  pcbas_dos_delete("C:\\W2.TMP");
  pcbas_dos_remove_directory("C:\\WD");
}

constexpr Step kSteps[] = {
    PCBAS_PROCEDURES(PROCEDURE_STEP)
    PCBAS_SERVICES(SERVICE_STEP)
    PCBAS_PUBLIC_DATA(DATA_STEP)
    // The platform calls, headless.
    [](Args& a) {
      static const char* const kPieces[] = {
          "Enter", "Esc",  "Tab",   "Shift+Tab", "F1",     "F10",         "\"Ann\"",  "Ins",
          "Left",  "Home", "End",   "Del",       "y",      "1",           "Ctrl+A",   "Alt+X",
          "PgDn",  "#\n",  "Bad",   "mouse:10,5", "press:3,4,0", "release:3,4,1", "\"\\x"};
      std::string text;
      for (size_t n = a.byte() % 24; n > 0; --n) {
        const uint8_t b = a.byte();
        if (b < 200) {
          text += kPieces[b % std::size(kPieces)];
          text += ' ';
        } else {
          text += static_cast<char>(a.byte() | 1);  // any byte but the end
        }
      }
      const int size = a.byte() % 80;
      char* error = a.null() ? nullptr : reinterpret_cast<char*>(a.bytes(static_cast<size_t>(size)));
      const int line = pcbas_script(text.c_str(), error, size);
      if (line < 0) fail("pcbas_script said a terminal is open");
      if (line > 0 && error != nullptr && size > 0 && std::memchr(error, 0, size) == nullptr)
        fail("pcbas_script's message has no end");
      control("pcbas_script");
    },
    [](Args&) { pcbas_inkey(); control("pcbas_inkey"); },
    [](Args&) { pcbas_getkey(); control("pcbas_getkey"); },
    [](Args& a) {
      const int size = a.byte() % 2 ? a.byte() : a.word() % 8192;
      char* buffer = a.null() ? nullptr : reinterpret_cast<char*>(a.bytes(static_cast<size_t>(size)));
      const int need = pcbas_screen_text(buffer, size);
      if (buffer != nullptr && size > 0 && std::memchr(buffer, 0, size) == nullptr)
        fail("pcbas_screen_text left no end");
      if (need < 0) fail("pcbas_screen_text failed");
      // A NULL buffer asks for the size alone: an answer, not a NULL argument.
      check_outcome("pcbas_screen_text", false);
    },
    [](Args& a) { pcbas_cell(a.integer(), a.integer()); control("pcbas_cell"); },
    [](Args& a) { pcbas_locate(a.byte() % 30 - 2, a.byte() % 90 - 2); control("pcbas_locate"); },
    [](Args& a) { pcbas_set_video_mode(a.byte() % 10 - 1); control("pcbas_set_video_mode"); },
    [](Args& a) {
      const char letter = static_cast<char>(a.byte());
      const bool null = a.null();
      const std::string folder = folder_for(a.byte());
      pcbas_map_drive(letter, null ? nullptr : folder.c_str());
      check_outcome("pcbas_map_drive", null);
    },
    [](Args& a) {
      pcbas_set_clock(1975 + a.byte() % 130, a.byte() % 14, a.byte() % 33, a.byte() % 26,
                      a.byte() % 62, a.byte() % 62, a.byte() % 102);
      control("pcbas_set_clock");
    },
    [](Args&) { pcbas_reload(); control("pcbas_reload"); },
    [](Args& a) {
      const char* s = pcbas_error_string(a.integer());
      if (s == nullptr) fail("pcbas_error_string gave NULL");
    },
    dos_step,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tree& t = tree();
  // The default PC as a program finds it, as far as the C ABI can put it back.
  pcbas_reload();
  pcbas_script("", nullptr, 0);
  pcbas_set_video_mode(3);
  pcbas_map_drive('C', t.drive.c_str());
  pcbas_set_clock(2026, 12, 22, 9, 30, 0, 0);
  Args a(data, size);
  for (int step = 0; step < 16 && !a.empty(); ++step) kSteps[a.byte() % std::size(kSteps)](a);
  dos_clean_up();
  if (t.decoy_watch->touched()) fail("a folder outside the drive was opened");
  return 0;
}
