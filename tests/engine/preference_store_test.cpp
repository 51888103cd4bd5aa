// The preference store: file format, reloads, damaged and leftover files,
// unusable folders, and when changes reach the disk.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// The files of a folder but the store's lock file, which stays once made.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != PreferenceStore::kLockFileName) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PreferenceStoreTest, ValuesSurviveAReloadAndDeletesToo) {
  TempFolder folder;
  {
    auto store = PreferenceStore::Open(folder.Path());
    store->SetString("Coin", "UXzBiciAZU8=");
    store->SetString("Zoë", "ünïcode \"quoted\"\n");
    store->SetString("Gone", "x");
    store->DeleteKey("Gone");
    store->DeleteKey("never there");
    EXPECT_TRUE(store->HasUnsavedChanges());
  }  // closing writes what is pending
  auto reopened = PreferenceStore::Open(folder.Path());
  EXPECT_EQ(reopened->GetString("Coin"), "UXzBiciAZU8=");
  EXPECT_EQ(reopened->GetString("Zoë"), "ünïcode \"quoted\"\n");
  EXPECT_FALSE(reopened->HasKey("Gone"));
  EXPECT_EQ(reopened->GetString("Gone"), std::nullopt);
  EXPECT_EQ(reopened->Keys(), (std::vector<std::string>{"Coin", "Zoë"}));
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
}

TEST(PreferenceStoreTest, RefusesTextThatIsNotUtf8AndKeepsTheOldValue) {
  PreferenceStore store;
  store.SetString("k", "old");
  EXPECT_THROW(store.SetString("k", std::string("\xff\xfe", 2)), std::invalid_argument);
  EXPECT_THROW(store.SetString(std::string("\xc0\xaf"), "v"), std::invalid_argument);
  EXPECT_EQ(store.GetString("k"), "old");
}

TEST(PreferenceStoreTest, ALeftoverTemporaryFileIsIgnoredAndCleanedUp) {
  TempFolder folder;
  WriteText(folder / "preferences.json", R"({"Coin": "old"})");
  WriteText(folder / "preferences.json.tmp-Ab12Cd", R"({"Coin": "half-writ)");
  auto store = PreferenceStore::Open(folder.Path());
  EXPECT_EQ(store->GetString("Coin"), "old");
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
}

TEST(PreferenceStoreTest, ADamagedFileIsSetAsideReportedAndTheStoreStartsEmpty) {
  const std::string damaged[] = {
      "\x01garbage\xff",          // not text at all
      R"({"Coin": "UXzBic)",      // cut off in the middle of a write
      R"(["Coin", "UXzBiciAZU8="])",  // JSON, but not an object
      R"({"Coin": 100})",         // a value that is not a string
      R"({"Coin": "x", "n": [8e988]})",  // a number too large to read
      "",                         // empty
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    TempFolder folder;
    WriteText(folder / "preferences.json", text);
    engine::LogCapture log;
    auto store = PreferenceStore::Open(folder.Path());
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(store->IsFileBacked());

    const std::vector<std::string> files = FilesIn(folder.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("preferences.json.damaged-")) << files[0];
    EXPECT_EQ(ReadText(folder / files[0]), text);
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("is damaged")) << log.Texts()[0];
    EXPECT_TRUE(log.Contains("set aside as " + (folder / files[0]).string())) << log.Texts()[0];

    store->SetString("Coin", "new");  // the store goes on with a fresh file
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(PreferenceStore::Open(folder.Path())->GetString("Coin"), "new");
  }
}

TEST(PreferenceStoreTest, StrictModeReportsADamagedFileAndChangesNothing) {
  TempFolder folder;
  WriteText(folder / "preferences.json", "{oops");
  EXPECT_THROW(PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict),
               engine::PreferencesFileError);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
  // Nor does it make a folder just to look into it.
  auto missing = PreferenceStore::Open(folder / "absent", PreferenceStore::OpenMode::Strict);
  EXPECT_TRUE(missing->Keys().empty());
  EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST(PreferenceStoreTest, AFolderThatCannotBeMadeIsReportedOnceAndTheStoreRunsInMemory) {
  TempFolder folder;
  WriteText(folder / "plain-file", "");  // a file where the data folder's parent should be
  engine::LogCapture log;
  auto store = PreferenceStore::Open(folder / "plain-file" / "gearsiege");
  EXPECT_FALSE(store->IsFileBacked());
  for (int i = 0; i < 3; ++i) {
    store->SetString("Coin", std::to_string(i));
    EXPECT_TRUE(store->Flush());
  }
  EXPECT_EQ(store->GetString("Coin"), "2");
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("cannot be created")) << log.Texts()[0];
  EXPECT_TRUE(log.Contains("kept in memory only"));
}

TEST(PreferenceStoreTest, AFailedWriteIsReportedOnceLeavesTheOldFileAndGoesOnInMemory) {
  TempFolder folder;
  auto store = PreferenceStore::Open(folder / "data");
  store->SetString("Coin", "old");
  ASSERT_TRUE(store->Flush());
  // The folder vanishes and a file takes its place: no write can succeed now.
  fs::rename(folder / "data", folder / "moved");
  WriteText(folder / "data", "");
  engine::LogCapture log;
  store->SetString("Coin", "new");
  EXPECT_FALSE(store->Flush());
  store->SetString("Coin", "newer");
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(store->GetString("Coin"), "newer");
  EXPECT_FALSE(store->IsFileBacked());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("cannot be written"));
  EXPECT_EQ(PreferenceStore::Open(folder / "moved")->GetString("Coin"), "old");
}

TEST(PreferenceStoreTest, AChangeMadeDuringAFrameIsOnDiskWhenTheFrameEnds) {
  TempFolder folder;
  engine::Engine engine(1);
  engine.SetPreferences(PreferenceStore::Open(folder.Path()));
  engine.preferences().SetString("Gem", "350");
  EXPECT_FALSE(fs::exists(folder / "preferences.json"));
  engine.Step(1.0 / 60);
  EXPECT_EQ(PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict)->GetString("Gem"),
            "350");
}

TEST(PreferenceStoreTest, AnEngineWithoutAStoreGivenKeepsValuesInMemory) {
  engine::Engine engine(1);
  EXPECT_FALSE(engine.preferences().IsFileBacked());
  engine.preferences().SetString("k", "v");
  engine.Step(1.0 / 60);
  EXPECT_EQ(engine.preferences().GetString("k"), "v");
}

// Sets or clears an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PreferenceStoreTest, DataFolderComesFromTheOptionThenTheVariableThenXdgThenHome) {
  struct Case {
    std::optional<std::string> option;
    const char* variable;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const std::string cwd = fs::current_path().string();
  const Case cases[] = {
      {"/opt/saves", "/var/env", "/xdg", "/home/p", "/opt/saves"},
      {"rel/saves", nullptr, nullptr, "/home/p", cwd + "/rel/saves"},
      {std::nullopt, "/var/env", "/xdg", "/home/p", "/var/env"},
      {std::nullopt, "", "/xdg", "/home/p", "/xdg/gearsiege"},  // empty counts as unset
      {std::nullopt, nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/gearsiege"},
      {std::nullopt, nullptr, nullptr, "/home/p", "/home/p/.local/share/gearsiege"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedVariable variable("GEARSIEGE_TEST_DATA_DIR", c.variable);
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(engine::ResolveDataFolder(c.option, "GEARSIEGE_TEST_DATA_DIR", "gearsiege").string(),
              c.expected);
  }
  // An empty option is a mistake, not a wish for the default folder.
  EXPECT_THROW(engine::ResolveDataFolder(std::string(), "GEARSIEGE_TEST_DATA_DIR", "gearsiege"),
               engine::PreferencesAccessError);
}

}  // namespace
