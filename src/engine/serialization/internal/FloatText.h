// The shortest text that reads back as the same float or double, and reading a float from text:
// std::to_chars and std::from_chars where the standard library has them for floating point;
// fmt's shortest form and strtof where it does not (emscripten's libc++ 13). Both round-trip.
#pragma once

#include <charconv>
#include <system_error>

#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 14000
#define TILVO_FLOAT_CHARCONV 1
#else
#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#endif

namespace tilvo::engine::internal {

template <class Number>
std::to_chars_result FloatToChars(char* first, char* last, Number value) {
#if defined(TILVO_FLOAT_CHARCONV)
    return std::to_chars(first, last, value);
#else
    const auto written = fmt::format_to_n(first, static_cast<std::size_t>(last - first), "{}", value);
    if (written.size > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
    return {written.out, std::errc{}};
#endif
}

inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#if defined(TILVO_FLOAT_CHARCONV)
    return std::from_chars(first, last, value);
#else
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const float read = std::strtof(text.c_str(), &end);
    const char* stop = first + (end - text.c_str());
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc{}};
#endif
}

}  // namespace tilvo::engine::internal
