// Static multicast events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/event.hpp"

namespace {

// Checks an event that calls object and member function pairs: their order, their removal, changes
// made during a raise, handlers that throw and handlers on components. Handlers log their calls in
// the shared g_heard or count them, and the tests raise the shared g_event and compare the result.
// Both globals outlive a test, so the fixture empties them before each one. Compile-time checks at
// the end settle which members an object may be added with.
std::vector<std::string> g_heard;
engine::Event g_event;

struct Listener {
  std::string name;
  void Hear() { g_heard.push_back(name); }
  void HearOther() { g_heard.push_back(name + "-other"); }
};

// Swaps the victim's handler from inside a raise, so that one raise tests both a removal and an
// addition made while handlers are being called.
struct Remover {
  Listener* victim;
  void Hear() {
    g_heard.push_back("remover");
    g_event.Remove(victim, &Listener::Hear);
    g_event.Add(victim, &Listener::HearOther);  // joins from the next raise on
  }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard.clear();
    g_event.Clear();
  }
};

TEST_F(EventTest, RaisesInSubscriptionOrderAndRemovesByIdentity) {
  Listener a{"a"}, b{"b"}, c{"c"};
  // b joins before a, so the expected order can only come from subscription, not from names or
  // declarations.
  g_event.Add(&b, &Listener::Hear);
  g_event.Add(&a, &Listener::Hear);
  g_event.Add(&a, &Listener::HearOther);
  g_event.Add(&c, &Listener::Hear);
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"b", "a", "a-other", "c"}));

  g_heard.clear();
  g_event.Remove(&a, &Listener::Hear);  // the other member of a stays
  g_event.Remove(&c, &Listener::HearOther);  // never added: nothing happens
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"b", "a-other", "c"}));
}

TEST_F(EventTest, HandlerRemovedDuringARaiseStillRunsForThatRaise) {
  Listener victim{"victim"};
  Remover remover{&victim};
  g_event.Add(&remover, &Remover::Hear);
  g_event.Add(&victim, &Listener::Hear);
  // The remover runs first and takes out the victim's Hear before its turn. The victim is still
  // heard, and its new HearOther is not, because this raise keeps to the handlers it began with.
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover", "victim"}));
  g_heard.clear();
  // With the remover gone, the second raise shows only what the first one left behind.
  g_event.Remove(&remover, &Remover::Hear);
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"victim-other"}));
}

TEST_F(EventTest, RaiseWithNoHandlerDoesNothing) {
  engine::LogCapture log;
  g_event.Raise();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(g_event.HandlerCount(), 0u);
}

// Joins when enabled, leaves when disabled; throws when asked to.
class Subscriber : public engine::Component {
 public:
  bool throws = false;
  int heard = 0;
  void OnEnabled() override { g_event.Add(this, &Subscriber::Hear); }
  void OnDisabled() override { g_event.Remove(this, &Subscriber::Hear); }
  void Hear() {
    // Counted before the throw, so a failing handler still shows that it was called.
    ++heard;
    if (throws) throw std::runtime_error("handler failed");
  }
};

TEST_F(EventTest, ComponentsJoinWhileEnabledAndAThrowingHandlerDoesNotStopTheRest) {
  engine::Engine engine;
  auto first = engine.CreateObject("first").AddComponent<Subscriber>();
  auto second = engine.CreateObject("second").AddComponent<Subscriber>();
  first->throws = true;
  // OnDisabled must take out what OnEnabled added, or the count below would not come back to two.
  first->SetEnabled(false);
  first->SetEnabled(true);
  EXPECT_EQ(g_event.HandlerCount(), 2u);  // once each, however often re-enabled
  engine::LogCapture log;
  g_event.Raise();
  EXPECT_EQ(first->heard, 1);
  EXPECT_EQ(second->heard, 1);
  // The exception ends in the log instead of reaching the caller of Raise, with its message, the
  // component's type and the object's name.
  EXPECT_TRUE(log.Contains("handler failed"));
  EXPECT_TRUE(log.Contains("Subscriber on 'first'"));
  // Switching off the whole object also runs OnDisabled, so only the first subscriber is left.
  second->sceneObject().SetActive(false);
  EXPECT_EQ(g_event.HandlerCount(), 1u);
}

TEST_F(EventTest, DestroyedComponentStillSubscribedIsSkipped) {
  struct Careless : engine::Component {
    void OnCreated() override { g_event.Add(this, &Careless::Hear); }
    void Hear() { g_heard.push_back("careless"); }
  };
  {
    // The engine lives in this inner scope only. By the raise below, both the component and its
    // engine are gone while the global event still exists.
    engine::Engine engine;
    auto c = engine.CreateObject("c").AddComponent<Careless>();
    engine.Destroy(c->sceneObject());
    // Destroy is deferred, so it takes a step to carry it out.
    engine.Step(1.0 / 60);
  }
  g_event.Raise();  // must not call into freed memory
  EXPECT_TRUE(g_heard.empty());
}

// A base listener whose handler derived listeners inherit, and one they override.
class BaseListener : public engine::Component {
 public:
  void Heard() { g_heard.push_back("base heard"); }
  virtual void Answer() { g_heard.push_back("base answer"); }
};
class TowerListener : public BaseListener {
 public:
  void Answer() override { g_heard.push_back("tower answer"); }
  void Join() {
    g_event.Add(this, &BaseListener::Heard);  // the inherited member, spelled by its own class
    g_event.Add(this, &TowerListener::Answer);
  }
  void Leave() {
    // In C++ this expression has the type of a BaseListener member, because Heard is declared
    // there.
    g_event.Remove(this, &TowerListener::Heard);  // the same member, spelled through this class
    // Answer is virtual, so the base spelling still reaches the override; the event has to match
    // it to the subscription made through TowerListener.
    g_event.Remove(static_cast<BaseListener*>(this), &BaseListener::Answer);
  }
};

TEST_F(EventTest, InheritedHandlersJoinAndLeaveHoweverTheyAreSpelled) {
  engine::Engine engine;
  auto tower = engine.CreateObject("tower").AddComponent<TowerListener>();
  tower->Join();
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"base heard", "tower answer"}));
  EXPECT_TRUE(g_event.Contains(static_cast<BaseListener*>(tower.Get()), &BaseListener::Heard));
  tower->Leave();
  EXPECT_EQ(g_event.HandlerCount(), 0u);
}

// Handlers only of the object's own class or of its bases.
template <typename Object, typename Member>
concept CanAdd = requires(engine::Event& e, Object* o, Member m) { e.Add(o, m); };
// A tower is also a BaseListener, so a base member can be called on it; the reverse would call a
// member the object may not have.
static_assert(CanAdd<TowerListener, void (BaseListener::*)()>);
static_assert(!CanAdd<BaseListener, void (TowerListener::*)()>, "a base is not a tower");
static_assert(!CanAdd<Listener, void (Remover::*)()>, "an unrelated member");

}  // namespace
