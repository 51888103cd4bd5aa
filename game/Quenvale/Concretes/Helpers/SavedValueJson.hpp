#pragma once
// The JSON side of saved values: plain values to JSON and back, with the
// strictness a damaged save needs (an integer is read only from an integer, a
// boolean only from true or false).

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"

namespace Quenvale::Helpers {

class SavedValueJson {
 public:
  SavedValueJson() = delete;

  template <typename T>
  static nlohmann::json ToJson(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(value)) throw std::invalid_argument("a saved number must be finite");
      // Written in its own shortest form: 0.1f is saved as 0.1, not 0.10000000149011612.
      char digits[64];
      const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
      *end = '\0';
      return nlohmann::json(std::strtod(digits, nullptr));
    } else {
      return nlohmann::json(value);
    }
  }

  // Deeper values are refused while they are read: no saved value comes near
  // this, and printing or copying a value recurses once per level.
  static constexpr int kMaxNesting = 64;

  // JSON text to a value; nothing, with the reason in `why`, for text that is
  // not JSON or is nested deeper than kMaxNesting.
  static std::optional<nlohmann::json> TryParse(std::string_view text, std::string& why) {
    struct TooDeep {};
    const nlohmann::json::parser_callback_t limit = [](int depth, nlohmann::json::parse_event_t event,
                                                       nlohmann::json&) {
      using Event = nlohmann::json::parse_event_t;
      if (depth >= kMaxNesting && (event == Event::object_start || event == Event::array_start))
        throw TooDeep{};
      return true;
    };
    try {
      return nlohmann::json::parse(text, limit);
    } catch (const TooDeep&) {
      why = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
    } catch (const nlohmann::json::exception& e) {  // parse errors, and numbers out of range
      why = std::string("not JSON: ") + e.what();
    }
    return std::nullopt;
  }

  static nlohmann::json ParseText(std::string_view text) {
    std::string why;
    std::optional<nlohmann::json> value = TryParse(text, why);
    if (!value)
      throw DamagedSaveDataException(DamagedSaveDataException::Reason::NotJson,
                                     "stored value is damaged: " + why);
    return std::move(*value);
  }

  template <typename T>
  static T FromJson(const nlohmann::json& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      return value;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) WrongType(value, "a boolean");
      return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) WrongType(value, "an integer in range");
        return static_cast<T>(n);
      }
      if (!value.is_number_integer()) WrongType(value, "an integer");
      const auto n = value.get<int64_t>();
      if (!std::in_range<T>(n)) WrongType(value, "an integer in range");
      return static_cast<T>(n);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!value.is_number()) WrongType(value, "a number");
      return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) WrongType(value, "a string");
      return value.get<std::string>();
    } else {
      try {
        return value.get<T>();
      } catch (const nlohmann::json::exception& e) {
        throw DamagedSaveDataException(DamagedSaveDataException::Reason::WrongType,
                                       std::string("stored value is damaged: ") + e.what());
      }
    }
  }

 private:
  [[noreturn]] static void WrongType(const nlohmann::json& value, const char* wanted) {
    throw DamagedSaveDataException(DamagedSaveDataException::Reason::WrongType,
                                   std::string("stored value is damaged: ") + value.type_name() +
                                       " where " + wanted + " was expected");
  }
};

}  // namespace Quenvale::Helpers
