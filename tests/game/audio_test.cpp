// Sounds on the real level: each request plays its own source only while the
// sound is on, the footsteps stop whatever the switch, and the music loop
// follows its switch; the sounds the content tables name play by those names.

#include <gtest/gtest.h>

#include <algorithm>

#include "Concretes/EnemyController.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/RoguelikeCard.hpp"
#include "control/interface_view.hpp"
#include "data/content_tables.hpp"
#include "engine/random.hpp"
#include "interface/sound_designs.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::PlayedLevel;

TEST(AudioTest, RequestsPlayTheirOwnSourceOnlyWhileTheSoundIsOn) {
  struct Case {
    void (AudioManager::*play)();
    engine::Ref<engine::AudioSource> AudioManager::*source;
  };
  const Case cases[] = {
      {&AudioManager::PlayChestOpenSound, &AudioManager::_chestOpenSound},
      {&AudioManager::PlayClickSelectSound, &AudioManager::_clickSelectSound},
      {&AudioManager::PlayFootstepSound, &AudioManager::_footstepSound},
      {&AudioManager::PlayGearAddDropSound, &AudioManager::_gearAddDropSound},
      {&AudioManager::PlayGearMergeSound, &AudioManager::_gearMergeSound},
      {&AudioManager::PlayGearTriggerSound, &AudioManager::_gearTriggerSound},
      {&AudioManager::PlayHitSound, &AudioManager::_hitSound},
      {&AudioManager::PlayPopupStoreOpenSound, &AudioManager::_popupStoreOpenSound},
      {&AudioManager::PlayRoguelikeCardSpawnSound, &AudioManager::_roguelikeCardSpawnSound},
      {&AudioManager::PlayRefusedDropSound, &AudioManager::_refusedDropSound},
  };
  PlayedLevel play;
  play.Launch();
  AudioManager& audio = play.Audio();
  EXPECT_TRUE(audio.SoundOn());
  EXPECT_TRUE(audio.MusicOn());
  std::set<const engine::AudioSource*> distinct;
  for (const Case& c : cases) {
    engine::AudioSource& source = *(audio.*(c.source));
    distinct.insert(&source);
    const uint64_t before = source.PlayCount();
    (audio.*(c.play))();
    EXPECT_EQ(source.PlayCount(), before + 1) << source.sceneObject().Name();
  }
  EXPECT_EQ(distinct.size(), std::size(cases));  // a distinct sound for every event

  engine::AudioSource& footsteps = *audio._footstepSound;
  ASSERT_TRUE(footsteps.IsPlaying());
  audio.ToggleSound();
  // Turning the sound off does not cut the footsteps; the end of the walk does.
  EXPECT_TRUE(footsteps.IsPlaying());
  for (const Case& c : cases) {
    engine::AudioSource& source = *(audio.*(c.source));
    const uint64_t before = source.PlayCount();
    (audio.*(c.play))();
    EXPECT_EQ(source.PlayCount(), before) << source.sceneObject().Name();
  }
  const uint64_t attacks = audio._attackSound1->PlayCount() + audio._attackSound2->PlayCount();
  audio.PlayRandomAttackSound();
  EXPECT_EQ(audio._attackSound1->PlayCount() + audio._attackSound2->PlayCount(), attacks);
  audio.StopFootstepSound();
  EXPECT_FALSE(footsteps.IsPlaying());
}

// Headless nothing is heard, so no sound is synthesised; the sources still
// know what plays and for how long, as the control interface reports it.
TEST(AudioTest, HeadlessPlayMakesNoSampleYetEachSourceRunsForItsClipsLength) {
  const uint64_t made = engine::AudioClip::RenderedCount();
  PlayedLevel play;
  play.Launch();
  AudioManager& audio = play.Audio();
  EXPECT_TRUE(audio._music->IsPlaying());
  engine::AudioSource& chest = *audio._chestOpenSound;
  audio.PlayChestOpenSound();
  ASSERT_TRUE(chest.IsPlaying());
  const double length = chest.clip->Length();
  EXPECT_GT(length, 0.5);
  play.Step(static_cast<int>(length * 60.0) - 2);
  EXPECT_TRUE(chest.IsPlaying());
  play.Step(4);
  EXPECT_FALSE(chest.IsPlaying());
  EXPECT_EQ(engine::AudioClip::RenderedCount(), made);
}

TEST(AudioTest, EachThrowPlaysOneOfTheTwoAttackSoundsAboutHalfTheTime) {
  PlayedLevel play;
  play.Launch();
  AudioManager& audio = play.Audio();
  const uint64_t first = audio._attackSound1->PlayCount();
  const uint64_t second = audio._attackSound2->PlayCount();
  constexpr int kThrows = 400;
  for (int i = 0; i < kThrows; ++i) audio.PlayRandomAttackSound();
  const uint64_t ones = audio._attackSound1->PlayCount() - first;
  EXPECT_EQ(ones + audio._attackSound2->PlayCount() - second, static_cast<uint64_t>(kThrows));
  EXPECT_NEAR(static_cast<double>(ones) / kThrows, 0.5, 0.08);
}

TEST(AudioTest, TheMusicLoopFollowsItsSwitchAndFlippingItChangesNoSound) {
  PlayedLevel play;
  play.Launch();
  AudioManager& audio = play.Audio();
  engine::AudioSource& music = *audio._music;
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_TRUE(music.loop);
  audio.ToggleMusic();
  EXPECT_FALSE(music.IsPlaying());
  EXPECT_TRUE(audio.SoundOn());
  audio.ToggleMusic();
  EXPECT_TRUE(music.IsPlaying());

  // Switched off before a launch, the music stays silent from the start.
  audio.ToggleMusic();
  play.Level().ReloadLevel();
  play.Step(1);
  EXPECT_FALSE(play.Audio()._music->IsPlaying());
  EXPECT_EQ(play.Audio()._music->PlayCount(), 0u);
}

// The names of the sounds started since the last look, in order.
std::vector<std::string> SoundsHeard(PlayedLevel& play) {
  std::vector<std::string> names;
  for (const nlohmann::json& e : play.Events({"sound"})) names.push_back(e["sound"]);
  return names;
}

// An enemy's blows and fall, a weapon's throw and a card's pick sound as their
// rows name them; a soldier or a weapon given other names sounds by those.
TEST(AudioTest, ContentSoundsAsItsRowsNameThem) {
  const content::ContentTables& tables = content::Tables();
  PlayedLevel play;
  play.Launch();
  play.Step(1);
  EnemyController* found = nullptr;
  play.Level().StepUntil([&] {
    for (engine::Transform* child : play.Level().Spawner().transform().Children())
      if (auto* e = child->sceneObject().GetComponent<EnemyController>().Get(); e && e->Health() > 0) found = e;
    return found != nullptr;
  }, 60 * 10);
  ASSERT_NE(found, nullptr);
  EnemyController& enemy = *found;
  const auto row = std::find_if(tables.enemies.begin(), tables.enemies.end(), [&](const content::EnemyRow& r) {
    return enemy.sceneObject().Name().rfind(r.name, 0) == 0;
  });
  ASSERT_NE(row, tables.enemies.end()) << enemy.sceneObject().Name();
  play.Step(1);  // what the frames run so far played is heard now
  SoundsHeard(play);
  auto heardOf = [&](auto&& act) {
    act();
    play.Step(1);
    std::vector<std::string> heard = SoundsHeard(play);
    heard.erase(std::remove(heard.begin(), heard.end(), "gear trigger"), heard.end());  // the board turns on
    return heard;
  };
  EXPECT_EQ(heardOf([&] { enemy.TakeDamage(1, false); }), std::vector<std::string>{row->sounds.hit});
  enemy.SetSounds("click select", "gear merge");
  EXPECT_EQ(heardOf([&] { enemy.TakeDamage(1, false); }), std::vector<std::string>{"click select"});
  EXPECT_EQ(heardOf([&] { enemy.TakeDamage(enemy.Health(), false); }),
            (std::vector<std::string>{"click select", "gear merge"}));

  // A throw sounds one of its weapon's throw sounds just before the weapon
  // leaves (the board's own weapon gears throw meanwhile too, by their rows).
  PlayerController& hero = *PlayerController::Instance();
  const std::vector<std::string>& throws = content::Weapon(tables.startingWeapon).throwSounds;
  auto isThrow = [&](const std::string& name) { return std::find(throws.begin(), throws.end(), name) != throws.end(); };
  std::vector<std::string> heard = heardOf([&] {
    hero.ThrowWeapon(tables.startingWeapon);
    play.StepSeconds(1.0);
  });
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), isThrow));
  hero.SetThrowSounds(std::vector<std::vector<std::string>>(tables.weapons.size(), {"chest open"}));
  heard = heardOf([&] {
    hero.ThrowWeapon(tables.startingWeapon);
    play.StepSeconds(1.0);
  });
  EXPECT_NE(std::find(heard.begin(), heard.end(), "chest open"), heard.end());
  EXPECT_FALSE(std::any_of(heard.begin(), heard.end(), isThrow));

  // A card taken sounds its pick once, before the panel's closing click.
  play.ClearWaveToChest();
  const RoguelikeCard& card = *control::OfferedCards(play.Engine()).at(0);
  const std::string pick = content::Card(card.Type()).pickSound;
  SoundsHeard(play);
  heard = heardOf([&] {
    play.Tap("card:0");
    play.StepSeconds(0.7);
  });
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), pick);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), pick), 1);
}

TEST(AudioTest, ANamedSoundPlaysOnlyWhileTheSoundIsOnAndAnUnknownNamePlaysNothing) {
  PlayedLevel play;
  play.Launch();
  AudioManager& audio = play.Audio();
  for (const std::string& name : content::sounds::EffectNames()) {
    engine::AudioSource* source = audio.NamedSource(name);
    ASSERT_NE(source, nullptr) << name;
    const uint64_t before = source->PlayCount();
    audio.PlaySound(name);
    EXPECT_EQ(source->PlayCount(), before + 1) << name;
  }
  EXPECT_EQ(audio.NamedSource("hit"), audio._hitSound.Get());  // one source for a sound, whoever asks
  // One draw, however short the list: the game's random stream does not hang on it.
  engine::Random expected = play.Engine().random();
  expected.Range(0, 2);
  audio.PlayRandomSound({"hit"});
  EXPECT_EQ(play.Engine().random().Value(), expected.Value());
  audio.PlaySound("no such sound");
  audio.ToggleSound();
  const uint64_t hits = audio._hitSound->PlayCount();
  audio.PlaySound("hit");
  audio.PlayRandomSound({"hit"});
  EXPECT_EQ(audio._hitSound->PlayCount(), hits);
}

}  // namespace
