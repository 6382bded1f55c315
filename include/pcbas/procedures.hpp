// The procedures and services in C++: pcbas::NAME(library, arguments...) for every
// entry of pcbas/entries.h (where each one's arguments and doing are described), run on
// that library's session. A procedure takes its arguments as BASIC passes them, by
// reference: an INTEGER as an int16_t variable, a string as a BasicString (or a
// StringDescriptor), an array as the element to start from (a[0], as BASIC passes
// A%(1)) or as a whole std::vector, std::array, C array or BasicStringArray. A
// service takes and gives plain values, as its C entry does. A call that fails throws
// pcbas::Error, with the INTEGER variables it was given put back.
#ifndef PCBAS_PROCEDURES_HPP
#define PCBAS_PROCEDURES_HPP

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>

#include "pcbas/basic_string.hpp"
#include "pcbas/entries.h"
#include "pcbas/pcbas.h"
#include "pcbas/session.hpp"

namespace pcbas {
inline namespace v0 {
namespace detail {

// Bit i set when argument i of an entry's list, as entries.h writes it, is an array.
constexpr uint32_t array_mask(std::string_view list) {
  constexpr std::string_view kArray = "PCBAS_ARRAY(";
  uint32_t mask = 0;
  int depth = 0, argument = 0;
  bool start = true;
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (depth == 1 && start && c != ' ') {
      if (list.substr(i, kArray.size()) == kArray) mask |= 1u << argument;
      start = false;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 1) {
      ++argument;
      start = true;
    }
  }
  return mask;
}

// A string argument: a BasicString or a descriptor of the caller's own.
class StringArgument {
 public:
  StringArgument(BasicString& s) : d_(&s.desc()) {}
  StringArgument(StringDescriptor& d) : d_(&d) {}
  StringDescriptor* get() const { return d_; }

 private:
  StringDescriptor* d_;
};

// An array argument: its first element, as BASIC passes A%(1) (the elements after it
// follow), or a whole array from its first element.
template <class T>
class ArrayArgument {
 public:
  ArrayArgument(T& first) : first_(&first) {}
  template <class R>
    requires std::ranges::contiguous_range<R> && std::same_as<std::ranges::range_value_t<R>, T>
  ArrayArgument(R& elements) : first_(std::ranges::data(elements)) {}
  T* get() const { return first_; }

 private:
  T* first_;
};

// How each C parameter is taken in C++, and handed on.
template <class P, bool Array>
struct Parameter;
template <>
struct Parameter<int16_t*, false> {
  using type = int16_t&;
  static int16_t* c(int16_t& v) { return &v; }
};
template <>
struct Parameter<StringDescriptor*, false> {
  using type = StringArgument;
  static StringDescriptor* c(StringArgument s) { return s.get(); }
};
template <class T>
struct Parameter<T*, true> {
  using type = ArrayArgument<T>;
  static T* c(ArrayArgument<T> a) { return a.get(); }
};

template <auto Entry, uint32_t Arrays, class Signature, class Index>
struct Procedure;
template <auto Entry, uint32_t Arrays, class... P, size_t... I>
struct Procedure<Entry, Arrays, void(P...) noexcept, std::index_sequence<I...>> {
  void operator()(Library& lib,
                  typename Parameter<P, ((Arrays >> I) & 1u) != 0>::type... a) const {
    detail::On on(lib.c_session());
    Entry(Parameter<P, ((Arrays >> I) & 1u) != 0>::c(a)...);
    detail::check();
  }
};

template <auto Entry, class Signature>
struct Service;
template <auto Entry, class R, class... P>
struct Service<Entry, R(P...) noexcept> {
  R operator()(Library& lib, P... a) const {
    detail::On on(lib.c_session());
    if constexpr (std::is_void_v<R>) {
      Entry(a...);
      detail::check();
    } else {
      R result = Entry(a...);
      detail::check();
      return result;
    }
  }
};

template <class F>
struct Arity;
template <class R, class... P>
struct Arity<R(P...) noexcept> {
  static constexpr size_t value = sizeof...(P);
};

}  // namespace detail

#define PCBAS_CXX_PROCEDURE(name, parameters, arguments)                                 \
  inline constexpr detail::Procedure<&::name, detail::array_mask(#arguments),           \
                                     decltype(::name),                                   \
                                     std::make_index_sequence<detail::Arity<decltype(::name)>::value>> \
      name{};
PCBAS_PROCEDURES(PCBAS_CXX_PROCEDURE)
#undef PCBAS_CXX_PROCEDURE

#define PCBAS_CXX_SERVICE(type, name, parameters, arguments) \
  inline constexpr detail::Service<&::name, decltype(::name)> name{};
PCBAS_SERVICES(PCBAS_CXX_SERVICE)
#undef PCBAS_CXX_SERVICE

}  // namespace v0
}  // namespace pcbas

#endif
