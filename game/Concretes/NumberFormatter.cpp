#include "Concretes/NumberFormatter.hpp"

#include <charconv>
#include <clocale>

namespace {

struct Unit {
  float threshold;  // also the divisor: the single-precision value nearest the power of ten
  const char* suffix;
};

constexpr Unit kUnits[] = {
    {1e15f, "Qa"}, {1e12f, "T"}, {1e9f, "B"}, {1e6f, "M"}, {1e3f, "K"},
};

void ReplacePoint(std::string& text, char separator) {
  for (char& c : text)
    if (c == '.') c = separator;
}

bool RemoveEvery(std::string& text, const std::string& piece) {
  bool found = false;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
    found = true;
  }
  return found;
}

}  // namespace

std::string NumberFormatter::FormatNumber(float number, bool deleteZero) {
  const std::lconv* numeric = std::localeconv();
  const char separator =
      numeric && numeric->decimal_point && numeric->decimal_point[0] ? numeric->decimal_point[0] : '.';
  return FormatNumber(number, deleteZero, separator);
}

std::string NumberFormatter::FormatNumber(float number, bool deleteZero, char decimalSeparator) {
  std::string text;
  const Unit* unit = nullptr;
  for (const Unit& u : kUnits) {
    if (u.threshold <= number) {
      unit = &u;
      break;
    }
  }
  if (unit) {
    const float scaled = number / unit->threshold;
    char buffer[64];
    // Rounded to the nearest tenth, with a point whatever the locale; the
    // separator is put in below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed, 1);
    text.assign(buffer, result.ptr);
    text += unit->suffix;
  } else {
    // The shortest text that reads back as the same float: whole numbers without a
    // decimal part.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text.assign(buffer, result.ptr);
  }
  ReplacePoint(text, decimalSeparator);
  if (deleteZero && !RemoveEvery(text, ".0")) RemoveEvery(text, ",0");
  return text;
}
