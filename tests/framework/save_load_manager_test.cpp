// The persistence facade and its back-end on the engine's preference store.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "Quenvale/Concretes/Helpers/SaveLoadDalFactory.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/core.hpp"
#include "engine/json_fields.hpp"
#include "engine/preferences.hpp"

namespace {

using Quenvale::Enums::SaveLoadType;
using Quenvale::Helpers::DamagedSaveDataException;
using Quenvale::Managers::SaveLoadManager;
using Reason = DamagedSaveDataException::Reason;

// Each test gets a new engine with its own in-memory preference store, a log capture and the
// facade under test. Tests save and load through the facade, then look behind it. They read the
// raw stored text from the engine's preferences, or plant raw text there to see how a load reacts.
// The captured log is compared as a whole list in most tests, so an extra or missing line fails
// them too. Members are built in declaration order, so the engine exists before the facade is
// asked for.
class SaveLoadManagerTest : public ::testing::Test {
 protected:
  std::string Stored(const std::string& key) { return engine_.preferences().GetString(key).value_or("<none>"); }

  engine::Engine engine_{1};  // its store stays in memory
  engine::LogCapture log_;
  SaveLoadManager* manager_ = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
};

TEST_F(SaveLoadManagerTest, EveryStorageKindGivesTheOneFacadeOnTheLocalBackEnd) {
  for (SaveLoadType kind : {SaveLoadType::GoogleService, SaveLoadType::AppleService, SaveLoadType::LocalPrefs}) {
    EXPECT_EQ(SaveLoadManager::CreateInstance(kind), manager_);
    EXPECT_EQ(Quenvale::Helpers::SaveLoadDalFactory::CreateInstance(kind),
              Quenvale::Helpers::SaveLoadDalFactory::CreateInstance(SaveLoadType::LocalPrefs));
  }
  // Saved through one pointer and read through the one asked for as AppleService, so the shared
  // state is checked as well as the address.
  manager_->SaveDataProcess("Gem", 350);
  EXPECT_EQ(SaveLoadManager::CreateInstance(SaveLoadType::AppleService)->LoadDataProcess<int>("Gem"), 350);

  std::vector<SaveLoadManager*> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts, so the references stay valid.
  // Each thread writes only its own slot, which needs no lock, and the slots are read only after
  // the joins.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs); });
  for (auto& t : threads) t.join();
  for (SaveLoadManager* m : seen) EXPECT_EQ(m, manager_);
}

TEST_F(SaveLoadManagerTest, SavingLogsTheKeyAndTheValuesTextForm) {
  manager_->SaveDataProcess("Coin", 100);
  manager_->SaveDataProcess("SoundOn", true);
  manager_->SaveDataProcess("MusicOn", false);
  // The log spells booleans "True" and "False", while the stored JSON form is the lowercase "true"
  // that a later test decrypts.
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
                              "<color=red>Coin</color> <color=red>100</color> data saved",
                              "<color=red>SoundOn</color> <color=red>True</color> data saved",
                              "<color=red>MusicOn</color> <color=red>False</color> data saved",
                          }));
}

TEST_F(SaveLoadManagerTest, LoadingAMissingKeyLogsItsLineAndGivesTheDefault) {
  EXPECT_FALSE(manager_->HasKeyAvailable("Coin"));
  EXPECT_EQ(manager_->LoadDataProcess<int>("Coin"), 0);
  EXPECT_FALSE(manager_->LoadDataProcess<bool>("IsTutorialFinished"));
  EXPECT_EQ(manager_->LoadDataProcess<std::string>("Name"), "");
  // Three lines for three loads: a missing key still logs its load line, and the HasKeyAvailable
  // call above adds none.
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
                              "<color=red>Coin</color> data loaded",
                              "<color=red>IsTutorialFinished</color> data loaded",
                              "<color=red>Name</color> data loaded",
                          }));
}

TEST_F(SaveLoadManagerTest, ValuesComeBackAsSavedInTheStoredFormat) {
  manager_->SaveDataProcess("IsTutorialFinished", true);
  EXPECT_TRUE(manager_->LoadDataProcess<bool>("IsTutorialFinished"));
  // The 4 characters of "true" become 12 stored ones. Twelve Base64 characters ending in '=' carry
  // 7 or 8 bytes, so the text was padded before encoding. The 7 digits of 9999999 below also end
  // up as 12.
  EXPECT_EQ(Stored("IsTutorialFinished").size(), 12u);
  EXPECT_EQ(Stored("IsTutorialFinished").back(), '=');
  EXPECT_EQ(Quenvale::Helpers::EncryptHelper::GetDecrypt(Stored("IsTutorialFinished")), "true");

  manager_->SaveDataProcess("LevelIndex", 9'999'999);
  EXPECT_EQ(manager_->LoadDataProcess<int>("LevelIndex"), 9'999'999);
  EXPECT_EQ(Stored("LevelIndex").size(), 12u);
  manager_->SaveDataProcess("Volume", 0.1f);
  EXPECT_EQ(manager_->LoadDataProcess<float>("Volume"), 0.1f);
  // The float is written in its own short form. Widened to double first, 0.1f would print as
  // 0.10000000149011612.
  EXPECT_EQ(Quenvale::Helpers::EncryptHelper::GetDecrypt(Stored("Volume")), "0.1");
  manager_->SaveDataProcess("Name", std::string("Zoë"));
  EXPECT_EQ(manager_->LoadDataProcess<std::string>("Name"), "Zoë");
  EXPECT_TRUE(log_.Contains("<color=red>Name</color> <color=red>Zoë</color> data saved"));

  const std::string first = Stored("LevelIndex");
  manager_->SaveDataProcess("LevelIndex", 9'999'999);
  EXPECT_EQ(Stored("LevelIndex"), first) << "the same value must give the same stored text";
}

TEST_F(SaveLoadManagerTest, DamagedValuesRaiseToTheCallerAfterTheLoadLine) {
  manager_->SaveDataProcess("Coin", 100);
  // Above the int maximum of 2147483647, so the save as long long succeeds and only the later load
  // as int fails.
  manager_->SaveDataProcess("Big", 5'000'000'000LL);
  manager_->SaveDataProcess("Flag", true);
  // Planted without encryption: three characters do not fill a Base64 group of four, so decoding
  // is the step that fails.
  engine_.preferences().SetString("Edited", "abc");
  // Encrypted properly, so decoding and decryption succeed and the JSON parser is what rejects the
  // text.
  engine_.preferences().SetString("NotJson", Quenvale::Helpers::EncryptHelper::SetEncrypt("{oops"));
  engine_.preferences().SetString("Huge", Quenvale::Helpers::EncryptHelper::SetEncrypt("8e988"));
  // Deep enough to overflow the stack of anything that walks it level by level.
  engine_.preferences().SetString(
      "Deep", Quenvale::Helpers::EncryptHelper::SetEncrypt(std::string(200000, '[') + std::string(200000, ']')));
  // One row per damaged key. asBool picks the type requested from the load, since the same stored
  // value can be right for one type and wrong for another.
  struct Case {
    std::string key;
    Reason reason;
    bool asBool;
  };
  const Case cases[] = {
      {"Edited", Reason::NotBase64, false},
      {"NotJson", Reason::NotJson, false},
      {"Huge", Reason::NotJson, false},  // a number out of range of any reader
      {"Deep", Reason::NotJson, false},  // nested past the limit
      {"Coin", Reason::WrongType, true},  // an integer is not a boolean
      {"Flag", Reason::WrongType, false},  // nor a boolean an integer
      {"Big", Reason::WrongType, false},   // out of range of int
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Drops the lines of the saves above and of the previous case, so the check at the end of the
    // loop sees this load alone.
    log_.Clear();
    try {
      if (c.asBool) manager_->LoadDataProcess<bool>(c.key);
      else manager_->LoadDataProcess<int>(c.key);
      // Reached only when the load returns normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error raised";
    } catch (const DamagedSaveDataException& e) {
      EXPECT_EQ(e.GetReason(), c.reason) << e.what();
    }
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"<color=red>" + c.key + "</color> data loaded"});
  }
}

TEST_F(SaveLoadManagerTest, DeleteDataRemovesAPresentKeyAndIgnoresAMissingOne) {
  // Nothing is stored yet; the test passes this line simply by the call returning without an
  // exception.
  manager_->DeleteData("Coin");
  manager_->SaveDataProcess("Coin", 100);
  ASSERT_TRUE(manager_->HasKeyAvailable("Coin"));
  manager_->DeleteData("Coin");
  EXPECT_FALSE(manager_->HasKeyAvailable("Coin"));
}

// A component that gives the JSON form of its fields.
class Loadout : public engine::Component, public engine::JsonFields {
 public:
  // Records what level held at creation: -1 means this never ran, 1 that it ran before the fields
  // were filled in, and 7 in the test below that it ran after.
  void OnCreated() override { levelAtCreation = level; }
  nlohmann::json FieldsToJson() const override { return {{"level", level}, {"title", title}}; }
  // Must use the same keys as FieldsToJson. at() throws on a missing key or a value that is not an
  // object, and get() throws on a wrong type.
  void FieldsFromJson(const nlohmann::json& fields) override {
    level = fields.at("level").get<int>();
    title = fields.at("title").get<std::string>();
  }
  int level = 1;
  std::string title = "recruit";
  int levelAtCreation = -1;
};

TEST_F(SaveLoadManagerTest, EngineObjectsGoThroughTheJsonFormOfTheirFields) {
  auto saved = engine_.CreateObject("Hero").AddComponent<Loadout>();
  // Both values differ from the defaults of 1 and "recruit", so a freshly made component cannot
  // pass for a loaded one.
  saved->level = 7;
  saved->title = "gear-smith";
  manager_->SaveEngineObjectProcess("Loadout", *saved);
  EXPECT_TRUE(log_.Contains("<color=red>Loadout</color> <color=red>Hero</color> engine object saved"));

  engine::Ref<Loadout> loaded = manager_->LoadEngineObjectProcess<Loadout>("Loadout");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->level, 7);
  EXPECT_EQ(loaded->title, "gear-smith");
  EXPECT_EQ(loaded->levelAtCreation, 7) << "fields are set before the creation step";
  EXPECT_EQ(manager_->LoadEngineObjectProcess<Loadout>("Missing"), nullptr);

  // Plain values and engine objects share one set of keys, so this replaces the saved fields with
  // a bare number.
  manager_->SaveDataProcess("Loadout", 3);  // not an object's fields any more
  // Counted before the failing load, so an object left behind by it would show as a difference.
  const size_t objects = engine_.ObjectCount();
  EXPECT_THROW(manager_->LoadEngineObjectProcess<Loadout>("Loadout"), DamagedSaveDataException);
  EXPECT_EQ(engine_.ObjectCount(), objects) << "nothing is made from damaged fields";
}

}  // namespace
