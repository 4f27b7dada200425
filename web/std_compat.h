// What the WebAssembly compiler's C++ library (libc++ 13) lacks of C++20 and the program uses:
// std::bit_cast and the ranges algorithms is_sorted and lower_bound. Included ahead of every source
// of the web build (-include); elsewhere the standard library's own are used.
#pragma once

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std::ranges {
template <class R, class Comp = ranges::less, class Proj = identity>
constexpr bool is_sorted(R&& r, Comp comp = {}, Proj proj = {}) {
  auto it = ranges::begin(r);
  const auto end = ranges::end(r);
  if (it == end)
    return true;
  for (auto next = std::next(it); next != end; it = next, ++next)
    if (std::invoke(comp, std::invoke(proj, *next), std::invoke(proj, *it)))
      return false;
  return true;
}

template <class R, class T, class Comp = ranges::less, class Proj = identity>
constexpr auto lower_bound(R&& r, const T& value, Comp comp = {}, Proj proj = {}) {
  auto first = ranges::begin(r);
  auto count = std::distance(first, ranges::end(r));
  while (count > 0) {
    const auto half = count / 2;
    const auto middle = std::next(first, half);
    if (std::invoke(comp, std::invoke(proj, *middle), value)) {
      first = std::next(middle);
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}
}  // namespace std::ranges
#endif
