#pragma once
// printf-style formatting into a std::string, for the autoplayer's table and chart.

#include <cstdio>
#include <string>

namespace autoplay {

template <typename... Values>
std::string Format(const char* format, Values... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

}  // namespace autoplay
