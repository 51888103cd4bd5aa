// The tutorial's and the sound switches' saved flags, read key by key: one
// damaged flag keeps its start value alone, and its stored text stays until the
// flag changes in play.

#include <gtest/gtest.h>

#include <functional>

#include "support/played_level.hpp"

namespace {

using nlohmann::json;
using testing_support::PlayedLevel;
using testing_support::Player;

TEST(SavedFlagsTest, ADamagedFlagKeepsItsStartValueAloneAndIsNotSavedOverUntilItChanges) {
  struct Case {
    const char* damaged;
    const char* owner;
    const char* other;  // if any, saved as the opposite of its start value
    bool otherStart;
    bool pastTutorial;
    std::function<void(PlayedLevel&)> save;  // play that saves the manager's flags
    bool changesDamaged;                     // ... and changes the damaged one
    json tutorial, audio;                    // as loaded
  };
  const Case cases[] = {
      {"IsTutorialFinished", "TutorialManager", "IsGearStoreTutorialFinished", false, false,
       [](PlayedLevel& play) { play.PlayTutorial(); }, true,
       {{"step", 1}, {"finished", false}, {"storeFinished", true}}, {{"soundOn", true}, {"musicOn", true}}},
      {"IsGearStoreTutorialFinished", "TutorialManager", nullptr, false, false,
       [](PlayedLevel& play) { play.PlayTutorial(); }, false,
       {{"step", 1}, {"finished", false}, {"storeFinished", false}}, {{"soundOn", true}, {"musicOn", true}}},
      {"SoundOn", "AudioManager", "MusicOn", true, true, [](PlayedLevel& play) { play.Tap("music"); }, false,
       {{"step", 0}, {"finished", true}, {"storeFinished", false}}, {{"soundOn", true}, {"musicOn", false}}},
      {"MusicOn", "AudioManager", "SoundOn", true, true, [](PlayedLevel& play) { play.Tap("sound"); }, false,
       {{"step", 0}, {"finished", true}, {"storeFinished", false}}, {{"soundOn", false}, {"musicOn", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged);
    PlayedLevel play(Player::New);
    if (c.pastTutorial) play.SaveBool("IsTutorialFinished", true);
    if (c.other) play.SaveBool(c.other, !c.otherStart);
    play.Engine().preferences().SetString(c.damaged, "not a saved value");
    engine::LogCapture log;
    play.Launch();
    const json state = play.State();
    EXPECT_EQ(state["tutorial"], c.tutorial);
    EXPECT_EQ(state["audio"], c.audio);
    // Said by the manager that read it (the loading screen's sound manager reads the switches too).
    const std::string said = std::string(c.owner) + ": saved value \"" + c.damaged + "\" is damaged";
    EXPECT_GE(log.Count(engine::LogLevel::Error), 1u);
    for (const engine::LogLine& line : log.Lines())
      if (line.level == engine::LogLevel::Error) {
        EXPECT_TRUE(line.text.starts_with(said)) << line.text;
      }

    if (std::string(c.owner) == "AudioManager") play.Tap("pause");
    c.save(play);
    const std::optional<std::string> stored = play.Engine().preferences().GetString(c.damaged);
    if (c.changesDamaged) {
      EXPECT_NE(stored, "not a saved value");
    } else {
      EXPECT_EQ(stored, "not a saved value");
    }
  }
}

}  // namespace
