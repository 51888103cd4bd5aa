// The snapshot's "audio" key (the two switches) and the `sound` event: one per
// sound started, named by its source.

#include <map>
#include <string>

#include "Concretes/AudioManager.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

// Turns each source's running play count into events by comparing it with the count kept from the
// previous frame.
class AudioPart : public ObserverPart {
 public:
  // The counts are keyed by address, so entries from the last scene must go before a new source
  // can turn up at an old address.
  void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) override { plays_.clear(); }

  void AfterFrame(engine::Engine& /*engine*/, Observer& observer) override {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    for (engine::Transform* child : audio->transform().Children()) {
      const engine::AudioSource* source = child->sceneObject().GetComponent<engine::AudioSource>().Get();
      if (!source) continue;
      // A source not met before starts from 0, so plays made before its first look are still
      // reported.
      auto [it, added] = plays_.try_emplace(source, 0);
      // One event per play since the last look: with 2 stored and a count of 5, three events go
      // out. A count that went down gives none and is simply stored.
      for (uint64_t n = it->second; n < source->PlayCount(); ++n)
        observer.Events().Add("sound", {{"sound", child->sceneObject().Name()}});
      it->second = source->PlayCount();
    }
  }

  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override {
    const AudioManager* audio = AudioManager::Instance();
    if (!audio) {
      state["audio"] = nullptr;
      return;
    }
    state["audio"] = {{"soundOn", audio->SoundOn()}, {"musicOn", audio->MusicOn()}};
  }

 private:
  std::map<const engine::AudioSource*, uint64_t> plays_;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeAudioPart() { return std::make_unique<AudioPart>(); }

}  // namespace control
