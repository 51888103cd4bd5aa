#pragma once
// A back-end of the persistence facade.
//
// The generic loads are templates over one virtual operation each, which hands
// back the stored JSON; the templates turn it into the type asked for.

#include <exception>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/SavedValueJson.hpp"
#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/json_fields.hpp"
#include "engine/scene_object.hpp"

namespace Quenvale::Abstracts::DataAccessLayers {

class IDataSaveLoadDal {
 public:
  virtual ~IDataSaveLoadDal() = default;

  virtual void SaveData(const std::string& key, const nlohmann::json& value) = 0;

  // The value stored under `key`, or the type's default (0, false, empty) when
  // there is none. A damaged value throws Helpers::DamagedSaveDataException.
  template <typename T>
  T LoadData(const std::string& key) {
    const std::optional<nlohmann::json> value = LoadDataJson(key);
    if (!value) return T{};
    return Helpers::SavedValueJson::FromJson<T>(*value);
  }
  // The stored JSON, or nothing when the key is missing or its text is empty.
  virtual std::optional<nlohmann::json> LoadDataJson(const std::string& key) = 0;

  virtual bool HasKey(const std::string& key) = 0;

  // A new object named `key` in the current engine carrying a T whose fields are
  // read from the stored JSON; null when nothing is stored. The fields are set
  // before the component's creation step runs.
  template <typename T>
  engine::Ref<T> LoadEngineObject(const std::string& key) {
    static_assert(std::is_base_of_v<engine::Component, T> && std::is_base_of_v<engine::JsonFields, T>,
                  "engine objects are loaded into components that give a JSON form of their fields");
    const std::optional<nlohmann::json> fields = LoadEngineObjectJson(key);
    if (!fields) return nullptr;
    // Read the fields into a detached copy first, so damaged fields raise before
    // any object exists or any creation step runs.
    try {
      T probe;
      probe.FieldsFromJson(*fields);
    } catch (const std::exception& e) {
      throw Helpers::DamagedSaveDataException(Helpers::DamagedSaveDataException::Reason::WrongType,
                                              std::string("stored object is damaged: ") + e.what());
    }
    engine::Ref<T> made;
    engine::Engine::Current().Instantiate(engine::Template{key, [&](engine::SceneObject& root) {
      made = root.AddComponent<T>();
      made->FieldsFromJson(*fields);
    }});
    return made;
  }
  // The stored JSON of an engine object, or nothing when the key is missing or its text is empty.
  virtual std::optional<nlohmann::json> LoadEngineObjectJson(const std::string& key) = 0;

  // `value` must give a JSON form of its fields (engine::JsonFields).
  virtual void SaveEngineObject(const std::string& key, const engine::Component& value) = 0;

  virtual void DeleteData(const std::string& key) = 0;
};

}  // namespace Quenvale::Abstracts::DataAccessLayers
