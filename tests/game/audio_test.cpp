// Sounds on the real level: each request plays its own source only while the
// sound is on, the footsteps stop whatever the switch, and the music loop
// follows its switch.

#include <gtest/gtest.h>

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

}  // namespace
