#pragma once
// The JSON form of an engine object's serialized fields: what the save system
// writes for an object and reads back into a fresh one.

#include <nlohmann/json.hpp>

namespace engine {

class JsonFields {
 public:
  virtual ~JsonFields() = default;
  // An object with one member per serialized field.
  virtual nlohmann::json FieldsToJson() const = 0;
  // Sets the fields present in `fields`; the others keep their values.
  virtual void FieldsFromJson(const nlohmann::json& fields) = 0;
};

}  // namespace engine
