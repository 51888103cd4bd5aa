// The game under load: the autoplayer plays 50 levels in one process on a real
// data folder. Memory stays flat (the resident set once level 49 has been let go
// within 10 % of that once level 5 has), every reload of the level scene starts
// with the same number of objects (nothing leaks from one level into the next),
// and every saved value read back from the folder equals the game's own. Run by
// `make soak`, not by `make test`; the figures are printed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "autoplay/autoplay_run.hpp"
#include "engine/preferences.hpp"
#include "support/temp_folder.hpp"

namespace {

constexpr int kLevels = 50;
constexpr int kEarlyLevel = 5;
// The last level followed by a reload of the level scene.
constexpr int kLateLevel = kLevels - 1;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The value stored under `key` in the data folder, deciphered and read as JSON.
nlohmann::json SavedOnDisk(const std::filesystem::path& folder, const std::string& key) {
  const auto store = engine::PreferenceStore::Open(folder, engine::PreferenceStore::OpenMode::Strict);
  const auto text = store->GetString(key);
  if (!text) return nullptr;
  return nlohmann::json::parse(Quenvale::Helpers::EncryptHelper::GetDecrypt(*text));
}

TEST(SoakTest, FiftyLevelsKeepMemoryObjectsAndSavedValuesSteady) {
  testing_support::TempFolder data;
  autoplay::RunOptions options;
  options.levels = kLevels;
  options.seed = 3;

  std::vector<size_t> objectsAfterReload;
  // Taken as each level scene is built, when the level before has been let go:
  // at a level's end the figure would be that level's own (a won level of eight
  // waves holds more than a lost one of a single wave), not what stayed behind.
  std::vector<long> residentAfterReload;
  std::vector<std::string> savedFaults;
  autoplay::AutoplayRun* running = nullptr;
  options.afterFrame = [&] {
    engine::Engine& engine = running->Game().GetEngine();
    control::Observer& observer = running->Game().GetSession().GetObserver();
    // The frame in which the level scene was built: before its first frame, so
    // every level starts from the same objects whatever its board.
    if (engine.ActiveSceneName() == "level" &&
        observer.Events().HappenedSince("scene_loaded", engine.time().FrameCount())) {
      objectsAfterReload.push_back(engine.ObjectCount());
      residentAfterReload.push_back(ResidentBytes());
    }
  };

  auto onLevel = [&](const autoplay::LevelResult& result) {
    const GameManager& game = *GameManager::Instance();
    const TutorialManager& tutorial = *TutorialManager::Instance();
    const AudioManager& audio = *AudioManager::Instance();
    const std::vector<std::pair<std::string, nlohmann::json>> own = {
        {"Coin", game.Coin()},
        {"Gem", game.Gem()},
        {"LevelIndex", game.LevelIndex()},
        {"IsTutorialFinished", tutorial.IsTutorialFinished()},
        {"IsGearStoreTutorialFinished", tutorial.IsGearStoreTutorialFinished()},
        {"SoundOn", audio.SoundOn()},
        {"MusicOn", audio.MusicOn()},
    };
    for (const auto& [key, value] : own) {
      const nlohmann::json saved = SavedOnDisk(data.Path(), key);
      // The switches are saved only once changed: a missing one reads as its default.
      if (saved.is_null() && (key == "SoundOn" || key == "MusicOn") && value == true) continue;
      if (saved != value)
        savedFaults.push_back("level " + std::to_string(result.level) + ": " + key + " saved " + saved.dump() +
                              ", the game has " + value.dump());
    }
  };

  autoplay::AutoplayRun run(options, engine::PreferenceStore::Open(data.Path()));
  running = &run;
  const autoplay::SeedRun result = run.Play({}, onLevel);

  ASSERT_FALSE(result.stuck);
  ASSERT_EQ(result.levels.size(), static_cast<size_t>(kLevels));
  ASSERT_GE(objectsAfterReload.size(), static_cast<size_t>(kLevels));
  // The load at index n starts the level played after level n.
  const long earlyResident = residentAfterReload[kEarlyLevel];
  const long lateResident = residentAfterReload[kLateLevel];
  int won = 0;
  for (const auto& level : result.levels) won += level.won ? 1 : 0;

  std::printf("soak: %d levels played (%d won, reached level %d)\n", kLevels, won, result.levels.back().level);
  std::printf("soak: resident set after level %d: %.1f MiB, after level %d: %.1f MiB (ratio %.3f)\n", kEarlyLevel,
              earlyResident / 1048576.0, kLateLevel, lateResident / 1048576.0,
              static_cast<double>(lateResident) / static_cast<double>(earlyResident));
  std::set<size_t> counts(objectsAfterReload.begin(), objectsAfterReload.end());
  std::printf("soak: %zu level scene loads, objects after each: %s\n", objectsAfterReload.size(),
              counts.size() == 1 ? std::to_string(*counts.begin()).c_str() : "not all the same");

  EXPECT_LE(std::abs(lateResident - earlyResident), earlyResident / 10)
      << "resident set after level " << kLateLevel << ": " << lateResident << " bytes, after level " << kEarlyLevel
      << ": " << earlyResident;
  for (size_t i = 1; i < objectsAfterReload.size(); ++i)
    EXPECT_EQ(objectsAfterReload[i], objectsAfterReload[0]) << "objects after reload " << i;
  for (const std::string& fault : savedFaults) ADD_FAILURE() << fault;
}

}  // namespace
