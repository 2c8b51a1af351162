// web_std_compat.h: what the browser toolchain's C++ library lacks.
//
// The C++ library that comes with the browser build's compiler predates
// std::bit_cast, which the compiler itself already offers as a builtin.
// The browser build includes this header first in every file, so the
// code can use the standard name on every platform.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
