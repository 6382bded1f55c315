// The exception barrier every C entry runs its routine through: nothing thrown inside
// crosses into C, the INTEGER variables the call was given are put back on failure, and
// the outcome is recorded for pcbas_last_error().
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>

#include "capi/sessions.h"
#include "frame/idle.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {

// The outcome code of the last call on this thread (errors.cpp); its message is kept
// there, read only after a failure.
extern constinit thread_local int t_last_code PCBAS_HOT_TLS;

// Records the outcome of the current call. what is the routine's own message, if any.
inline void record_success() noexcept {
  t_last_code = PCBAS_OK;
}
void record_failure(const char* entry, int code, const char* what = nullptr) noexcept;

// Shows the screen on the terminal when one is open, after every entry, so what a
// procedure drew appears at once. A call with no screen to show pays one test.
void show_after_call(pcbas_session& session) noexcept;
inline void after_call(pcbas_session& session) noexcept {
  if (session.show_after_calls && session.session.has_screens()) show_after_call(session);
}

// Thrown inside a call that cannot do what it was asked: its outcome code and why.
struct Refusal : std::runtime_error {
  Refusal(int outcome, const std::string& why) : std::runtime_error(why), code(outcome) {}
  int code;
};

// Records the exception being handled as the failure of entry.
inline void record_exception(const char* entry) noexcept {
  try {
    throw;
  } catch (const Refusal& r) {
    record_failure(entry, r.code, r.what());
  } catch (const std::bad_alloc&) {
    record_failure(entry, PCBAS_ERROR_NO_MEMORY);
  } catch (const InputEnded& e) {
    record_failure(entry, PCBAS_ERROR_INPUT_ENDED, e.what());
  } catch (const std::exception& e) {
    record_failure(entry, PCBAS_ERROR_INTERNAL, e.what());
  } catch (...) {
    record_failure(entry, PCBAS_ERROR_INTERNAL);
  }
}

// Runs routine(session) for a control call, which takes plain values, in the calling
// thread's current session: its result, or fallback when it fails.
template <class T, class Routine>
T guarded_value(const char* entry, T fallback, Routine&& routine) noexcept {
  Entered in(entry);
  if (!in) return fallback;
  try {
    T result = routine(*in);
    record_success();
    after_call(*in);
    return result;
  } catch (...) {
    record_exception(entry);
    return fallback;
  }
}
// As guarded_value for a call that returns PCBAS_OK or the code it recorded itself.
template <class Routine>
int guarded_status(const char* entry, Routine&& routine) noexcept {
  Entered in(entry);
  if (!in) return pcbas_last_error();
  try {
    const int code = routine(*in);
    if (code == PCBAS_OK) record_success();
    after_call(*in);
    return code;
  } catch (...) {
    record_exception(entry);
    return pcbas_last_error();
  }
}
template <class Routine>
void guarded_void(const char* entry, Routine&& routine) noexcept {
  Entered in(entry);
  if (!in) return;
  try {
    routine(*in);
    record_success();
    after_call(*in);
  } catch (...) {
    record_exception(entry);
  }
}

// The first element of an array argument: checked for null, never copied back, since
// putting back one element of a half-sorted array would corrupt it.
template <class T>
struct Array {
  T* first;
};

template <class T>
Array<T> array_argument(T* first) {
  return {first};
}

template <class T>
T* pointer_of(T* p) {
  return p;
}
template <class T>
T* pointer_of(Array<T> a) {
  return a.first;
}

// An INTEGER variable's value before the call, so a failed call can put it back.
// Strings and arrays are left as the routine left them: the routines that allocate do
// so before they write.
template <class A>
struct Saved {
  explicit Saved(A) {}
  void put_back() const {}
};
template <>
struct Saved<int16_t*> {
  explicit Saved(int16_t* p) : at(p), value(*p) {}
  void put_back() const { *at = value; }
  int16_t* at;
  int16_t value;
};

// Runs routine(library, *arguments...) in the calling thread's current session, unless
// an argument is null.
template <class Routine, class... A>
void guarded(const char* entry, Routine&& routine, A... arguments) noexcept {
  if (((pointer_of(arguments) == nullptr) || ...)) {
    record_failure(entry, PCBAS_ERROR_NULL_ARGUMENT);
    return;
  }
  Entered in(entry);
  if (!in) return;
  const std::tuple<Saved<A>...> saved{Saved<A>(arguments)...};
  auto put_back = [&saved] { std::apply([](const auto&... s) { (s.put_back(), ...); }, saved); };
  try {
    routine(in->library(), *pointer_of(arguments)...);
    record_success();
    after_call(*in);
  } catch (...) {
    put_back();
    record_exception(entry);
  }
}

// An argument list of the entry lists in C++ form: (a, b) becomes ", a, b", () nothing.
#define PCBAS_AFTER_COMMA(...) __VA_OPT__(, ) __VA_ARGS__

// The number of parameters of a C entry.
template <class F>
struct ParameterCount;
template <class R, class... P>
struct ParameterCount<R(P...) noexcept> {
  static constexpr int value = sizeof...(P);
};

}  // namespace pcbas::capi
