// Game event assets and their two kinds of listener.

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "Quenvale/Concretes/DataAssets/GameEvent.hpp"
#include "Quenvale/Concretes/DataAssets/GameEventListeners/EngineGameEventListener.hpp"
#include "Quenvale/Concretes/DataAssets/GameEventListeners/NormalGameEventListener.hpp"
#include "engine/core.hpp"
#include "engine/data_asset.hpp"

namespace {

using Quenvale::DataAssets::GameEvent;
using Quenvale::DataAssets::GameEventListeners::EngineGameEventListener;
using Quenvale::DataAssets::GameEventListeners::NormalGameEventListener;

// Something in the scene that reacts: records what reached it.
struct Door : engine::Component {
  // Calls are appended as they arrive and the tests compare the whole vector, so a missing, extra
  // or misordered call shows up.
  std::vector<std::string> heard;
  void Open() { heard.push_back("open"); }
  void Close() { heard.push_back("close"); }
  // The cast needs exactly a std::string inside the any. Raises that reach this wrap their text,
  // as in std::string("key"), because a bare literal would be held as const char* and the cast
  // would throw std::bad_any_cast.
  void OpenBy(const std::any& value) { heard.push_back("by " + std::any_cast<std::string>(value)); }
  void Jam() { throw std::runtime_error("jammed"); }
};

class GameEventTest : public ::testing::Test {
 protected:
  // Returns a listener that has already joined gameEvent: activating the object enables the
  // component, and enabling is what joins. A null event gives a listener that joins nothing.
  // Listeners join in the order of these calls, which is also the order in which a raise reaches
  // them.
  template <typename Listener>
  Listener& MakeListener(const char* name, GameEvent* gameEvent) {
    auto& object = engine_.CreateObject(name);
    object.SetActive(false);  // set the editor value before it is enabled
    auto listener = object.AddComponent<Listener>();
    listener->SetGameEvent(gameEvent);
    object.SetActive(true);
    return *listener;
  }

  // Members are built in the order they are declared, so engine_ must stay above door_, whose
  // initialiser creates an object in it.
  engine::Engine engine_{1};
  std::shared_ptr<GameEvent> event_ = engine::LoadAsset<GameEvent>("DoorBell");
  Door& door_ = *engine_.CreateObject("Door").AddComponent<Door>();
};

TEST_F(GameEventTest, EveryJoinedListenerHearsEachRaiseOnceWithTheSameValue) {
  event_->InvokeEvents();  // nobody listens yet: nothing happens
  auto& a = MakeListener<NormalGameEventListener>("a", event_.get());
  auto& b = MakeListener<NormalGameEventListener>("b", event_.get());
  a.NoParameterEvent.Add(&door_, &Door::Open);
  b.NoParameterEvent.Add(&door_, &Door::Close);
  a.ParameterEventWithObject.Add(&door_, &Door::OpenBy);
  b.ParameterEventWithObject.Add(&door_, &Door::OpenBy);
  event_->AddEvent(&a);  // already joined: not twice
  EXPECT_EQ(event_->ListenerCount(), 2u);

  event_->InvokeEvents();
  event_->InvokeEventsWithObject(std::string("key"));
  // a joined before b, so "open" comes before "close". Had the second AddEvent counted, a would be
  // called twice and "open" and "by key" would each appear once more.
  EXPECT_EQ(door_.heard, (std::vector<std::string>{"open", "close", "by key", "by key"}));
}

TEST_F(GameEventTest, ADisabledListenerHearsNothingUntilEnabledAgain) {
  auto& listener = MakeListener<NormalGameEventListener>("l", event_.get());
  listener.NoParameterEvent.Add(&door_, &Door::Open);
  // Disabling takes the listener out of the event but leaves its NoParameterEvent wiring, so
  // enabling it again needs no new Add.
  listener.SetEnabled(false);
  event_->InvokeEvents();
  EXPECT_TRUE(door_.heard.empty());
  listener.SetEnabled(true);
  event_->InvokeEvents();
  EXPECT_EQ(door_.heard, std::vector<std::string>{"open"});
}

TEST_F(GameEventTest, ReloadingTheAssetStartsItWithNoListeners) {
  auto& listener = MakeListener<NormalGameEventListener>("l", event_.get());
  listener.NoParameterEvent.Add(&door_, &Door::Open);
  // Unloading empties the listener list, and Load does not refill it even though the listener
  // component is still enabled.
  event_->Unload();
  event_->InvokeEvents();  // unloaded: raising, adding and removing do nothing
  event_->AddEvent(&listener);
  event_->RemoveEvent(&listener);
  event_->Load();
  event_->InvokeEvents();
  EXPECT_TRUE(door_.heard.empty()) << "listeners enabled before the reload join only when enabled again";
  // Joining happens on the change to enabled, so the listener has to go off before it can come on
  // and join the reloaded event.
  listener.SetEnabled(false);
  listener.SetEnabled(true);
  event_->InvokeEvents();
  EXPECT_EQ(door_.heard, std::vector<std::string>{"open"});
}

TEST_F(GameEventTest, ListenersWithNothingToCallIgnoreTheEvent) {
  MakeListener<NormalGameEventListener>("normal", event_.get());
  MakeListener<EngineGameEventListener>("wired", event_.get());
  MakeListener<NormalGameEventListener>("no event", nullptr);  // joins nothing
  EXPECT_NO_THROW(event_->InvokeEvents());
  // The value is an int, which OpenBy could not cast; it passes here because no callback is wired
  // to look at it.
  EXPECT_NO_THROW(event_->InvokeEventsWithObject(std::any(3)));
  EXPECT_EQ(event_->ListenerCount(), 2u);
}

TEST_F(GameEventTest, WiredResponsesRunInListOrderAndAnErrorStopsTheRaise) {
  auto& wired = MakeListener<EngineGameEventListener>("wired", event_.get());
  engine::Delegate<> response;
  response.Add(&door_, &Door::Open);
  response.Add(&door_, &Door::Close);
  // A delegate may hold the same call twice, and Open then runs twice, whereas the event takes a
  // given listener once.
  response.Add(&door_, &Door::Open);
  wired.SetEngineEvent(response);
  engine::Delegate<const std::any&> withValue;
  withValue.Add(&door_, &Door::OpenBy);
  wired.SetEngineEventObject(withValue);
  event_->InvokeEvents();
  event_->InvokeEventsWithObject(std::string("card"));
  EXPECT_EQ(door_.heard, (std::vector<std::string>{"open", "close", "open", "by card"}));

  door_.heard.clear();
  engine::Delegate<> jamming;
  jamming.Add(&door_, &Door::Jam);
  jamming.Add(&door_, &Door::Open);
  // Setting a delegate replaces the earlier one: had the old calls stayed in front, "open" would
  // be recorded before Jam threw. With Jam first, its error also keeps the Open after it from
  // running.
  wired.SetEngineEvent(jamming);
  EXPECT_THROW(event_->InvokeEvents(), std::runtime_error) << "errors go on to the raiser";
  EXPECT_TRUE(door_.heard.empty());
}

TEST_F(GameEventTest, ADestroyedListenerOrTargetIsSkipped) {
  auto& kept = MakeListener<NormalGameEventListener>("kept", event_.get());
  auto& gone = MakeListener<NormalGameEventListener>("gone", event_.get());
  auto otherDoor = engine_.CreateObject("Other door").AddComponent<Door>();
  kept.NoParameterEvent.Add(&door_, &Door::Open);
  kept.NoParameterEvent.Add(otherDoor.Get(), &Door::Open);
  gone.NoParameterEvent.Add(&door_, &Door::Close);
  engine_.Destroy(gone.sceneObject());
  engine_.Destroy(otherDoor->sceneObject());
  // The frame between Destroy and the raise lets the destruction finish. kept still has two calls
  // wired but one live target, so a single "open" is recorded; gone would have added "close".
  engine_.Step(1.0 / 60);
  event_->InvokeEvents();
  EXPECT_EQ(door_.heard, std::vector<std::string>{"open"});
  // gone left the event by being destroyed; the test makes no RemoveEvent call for it.
  EXPECT_EQ(event_->ListenerCount(), 1u);
}

// The order of joining matters: first is reached before second and turns it off while the raise is
// still under way. Were second made first, it would open the door before being turned off.
TEST_F(GameEventTest, AListenerDisabledDuringARaiseIsNotNotifiedInIt) {
  auto& first = MakeListener<NormalGameEventListener>("first", event_.get());
  auto& second = MakeListener<NormalGameEventListener>("second", event_.get());
  struct Switch : engine::Component {
    NormalGameEventListener* other = nullptr;
    void TurnOff() { other->SetEnabled(false); }
    void TurnOffWith(const std::any&) { TurnOff(); }
  };
  auto& off = *engine_.CreateObject("switch").AddComponent<Switch>();
  off.other = &second;
  first.NoParameterEvent.Add(&off, &Switch::TurnOff);
  second.NoParameterEvent.Add(&door_, &Door::Open);
  first.ParameterEventWithObject.Add(&off, &Switch::TurnOffWith);
  second.ParameterEventWithObject.Add(&door_, &Door::OpenBy);

  event_->InvokeEvents();
  // The first raise left second disabled, so it is enabled again to give the raise with a value
  // the same start. It rejoins behind first, which stayed in the event throughout.
  second.SetEnabled(true);
  event_->InvokeEventsWithObject(std::string("key"));
  EXPECT_TRUE(door_.heard.empty()) << door_.heard.size() << " notifications reached a disabled listener";
}

TEST_F(GameEventTest, ChangingTheEventOfAnEnabledListenerMovesItsMembership) {
  const std::shared_ptr<GameEvent> other = engine::LoadAsset<GameEvent>("Alarm");
  auto& listener = MakeListener<NormalGameEventListener>("l", event_.get());
  listener.NoParameterEvent.Add(&door_, &Door::Open);
  // The listener is enabled, so the change takes it out of event_ and into other at once, with no
  // need to turn it off and on.
  listener.SetGameEvent(other.get());
  EXPECT_EQ(event_->ListenerCount(), 0u);
  EXPECT_EQ(other->ListenerCount(), 1u);
  event_->InvokeEvents();
  EXPECT_TRUE(door_.heard.empty()) << "the old event still reaches it";
  other->InvokeEvents();
  EXPECT_EQ(door_.heard, std::vector<std::string>{"open"});

  listener.SetEnabled(false);  // a disabled listener joins nothing when given an event
  listener.SetGameEvent(event_.get());
  // A sum of zero means the listener is in neither event: disabling took it out of other, and
  // setting event_ did not join it.
  EXPECT_EQ(event_->ListenerCount() + other->ListenerCount(), 0u);
  // Joins the event that was set while it was disabled, not the one it last belonged to.
  listener.SetEnabled(true);
  EXPECT_EQ(event_->ListenerCount(), 1u);
  listener.SetGameEvent(nullptr);
  EXPECT_EQ(event_->ListenerCount(), 0u);
}

}  // namespace
