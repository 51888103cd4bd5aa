// The designed sounds as a listener meets them: every effect about as loud as
// the others (its loudest 400 ms, K-weighted), the gear tick the softest of them
// yet within reach, none clipped, each a handful of takes at different pitches;
// the music long, in sections and well under the effects.
//
// GEARSIEGE_PRINT_LOUDNESS=1 prints the table of what was measured;
// GEARSIEGE_SOUND_DIR=DIR also writes every sound there as WAV, to listen to or measure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/sound_synthesis.hpp"
#include "interface/sound_designs.hpp"
#include "Concretes/AudioManager.hpp"
#include "game_scenes.hpp"
#include "support/level_fixture.hpp"

namespace {

namespace sounds = content::sounds;
using engine::synthesis::MomentaryLoudness;
using engine::synthesis::ShortTermLoudness;

// The loudest sample in decibels relative to full scale: 32767 gives 0 and 16384 about -6. The
// peak starts at 1 because the logarithm of zero is minus infinity, so a silent clip reads about
// -90. Samples are widened to int before abs, which keeps -32768 in range.
float PeakDbfs(const engine::AudioClip& clip) {
  int peak = 1;
  for (int16_t s : clip.Samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return 20.0f * std::log10(static_cast<float>(peak) / 32767.0f);
}

TEST(SoundDesignTest, EveryEffectIsAsLoudAsTheOthersAndTheTickSitsJustUnder) {
  const bool print = std::getenv("GEARSIEGE_PRINT_LOUDNESS") != nullptr;
  // A first pass over every take, because each take is then held against the mean of them all. An
  // effect with more takes weighs more in it.
  float sum = 0.0f;
  int count = 0;
  for (const auto& effect : sounds::Effects())
    for (const auto& take : effect.takes) {
      sum += MomentaryLoudness(*take);
      ++count;
    }
  const float mean = sum / static_cast<float>(count);
  // Both start beyond the values expected, so the first take measured replaces them. If no effect
  // were called "gear trigger", tickLoudest would stay at -100 and the last check would fail.
  float tickLoudest = -100.0f, othersSoftest = 0.0f;
  for (const auto& effect : sounds::Effects()) {
    // An ASSERT, since takes[2] is indexed further down.
    ASSERT_GE(effect.takes.size(), 3u) << effect.name;
    for (const auto& take : effect.takes) {
      const float loudness = MomentaryLoudness(*take);
      EXPECT_NEAR(loudness, mean, 2.0f) << effect.name;
      // -0.3 dBFS is a peak of about 31654 out of 32767.
      EXPECT_LT(PeakDbfs(*take), -0.3f) << effect.name << " clips";
      if (effect.name == "gear trigger") tickLoudest = std::max(tickLoudest, loudness);
      else othersSoftest = std::min(othersSoftest, loudness);
    }
    if (const char* dir = std::getenv("GEARSIEGE_SOUND_DIR"))
      effect.takes[2]->SaveWav(std::string(dir) + "/" + effect.name + ".wav");
    if (print)
      std::printf("%-22s %6.1f LUFS  peak %6.1f dBFS  %4.0f ms\n", effect.name.c_str(),
                  MomentaryLoudness(*effect.takes[2]), PeakDbfs(*effect.takes[2]), effect.takes[2]->Length() * 1000);
  }
  // The worst cases are compared: even the loudest tick take must be softer than the softest take
  // of any other effect.
  EXPECT_LT(tickLoudest, othersSoftest) << "the tick, heard at every step, stays the softest";
  EXPECT_GT(tickLoudest, mean - 2.0f);
}

TEST(SoundDesignTest, TakesDifferInPitchAndASourceNeverRepeatsATakeAtOnce) {
  for (const auto& effect : sounds::Effects())
    for (size_t i = 1; i < effect.takes.size(); ++i)
      EXPECT_NE(effect.takes[i]->Samples(), effect.takes[0]->Samples()) << effect.name;

  engine::Engine e;
  auto& o = e.CreateObject("hit");
  auto& source = *o.AddComponent<engine::AudioSource>(sounds::EffectNamed("hit").takes[0]);
  source.takes = sounds::EffectNamed("hit").takes;
  std::set<const engine::AudioClip*> heard;
  const engine::AudioClip* last = nullptr;
  // `last` starts as null, so the first play has nothing to repeat. Forty plays leave room for
  // every take to turn up, which the size of `heard` checks afterwards.
  for (int play = 0; play < 40; ++play) {
    source.Play();
    EXPECT_NE(source.clip.get(), last);
    last = source.clip.get();
    heard.insert(last);
  }
  EXPECT_EQ(heard.size(), source.takes.size());
}

TEST(SoundDesignTest, TheMusicRunsAMinuteInSectionsUnderTheEffects) {
  const engine::AudioClip& music = *sounds::Music();
  if (const char* dir = std::getenv("GEARSIEGE_SOUND_DIR")) music.SaveWav(std::string(dir) + "/music.wav");
  EXPECT_GE(music.Length(), 60.0);
  EXPECT_NEAR(ShortTermLoudness(music), sounds::kMusicLoudness, 0.5f);
  // The music is held against the tick, the softest effect, so a margin of 6 below it also keeps
  // it under the louder ones.
  EXPECT_LT(ShortTermLoudness(music), sounds::kTickLoudness - 6.0f);
  // The sections are not one loop repeated: each 20 s differs from the first.
  const size_t section = static_cast<size_t>(20.0 * music.sampleRate);
  const std::vector<int16_t> first(music.Samples().begin(), music.Samples().begin() + static_cast<long>(section));
  // Only whole sections are compared: 70 s of music would check those starting at 20 s and 40 s
  // and leave out the last 10 s.
  for (size_t start = section; start + section <= music.Samples().size(); start += section)
    EXPECT_FALSE(std::equal(first.begin(), first.end(), music.Samples().begin() + static_cast<long>(start)));
}

TEST(SoundDesignTest, TheLoadingScreenPlaysTheMusicUnderTheSavedSwitch) {
  for (const bool musicOn : {true, false}) {
    // A new fixture for each pass. With musicOn true nothing is saved, so that pass also checks
    // that the music is on by default.
    testing_support::LevelFixture level(1, testing_support::Player::New);
    if (!musicOn)
      Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
          ->SaveDataProcess("MusicOn", false);
    // The switch has to be saved before this load, because the scene's AudioManager reads it as it
    // comes up.
    level.Engine().LoadSceneImmediately(content::kLoadingSceneIndex);
    level.Step(2);
    // Makes sure the two frames have not already led on to the level, whose own music would answer
    // instead.
    ASSERT_EQ(level.Engine().ActiveSceneName(), content::kLoadingSceneName);
    ASSERT_NE(AudioManager::Instance(), nullptr);
    EXPECT_EQ(AudioManager::Instance()->_music->IsPlaying(), musicOn);
  }
}

}  // namespace
