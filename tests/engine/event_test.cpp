// Static multicast events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"

namespace {

std::vector<std::string> g_heard;
engine::Event g_event;

struct Listener {
  std::string name;
  void Hear() { g_heard.push_back(name); }
  void HearOther() { g_heard.push_back(name + "-other"); }
};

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
  g_event.Raise();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover", "victim"}));
  g_heard.clear();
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
    ++heard;
    if (throws) throw std::runtime_error("handler failed");
  }
};

TEST_F(EventTest, ComponentsJoinWhileEnabledAndAThrowingHandlerDoesNotStopTheRest) {
  engine::Engine engine;
  auto& first = engine.CreateObject("first").AddComponent<Subscriber>();
  auto& second = engine.CreateObject("second").AddComponent<Subscriber>();
  first.throws = true;
  first.SetEnabled(false);
  first.SetEnabled(true);
  EXPECT_EQ(g_event.HandlerCount(), 2u);  // once each, however often re-enabled
  engine::LogCapture log;
  g_event.Raise();
  EXPECT_EQ(first.heard, 1);
  EXPECT_EQ(second.heard, 1);
  EXPECT_TRUE(log.Contains("handler failed"));
  EXPECT_TRUE(log.Contains("Subscriber on 'first'"));
  second.sceneObject().SetActive(false);
  EXPECT_EQ(g_event.HandlerCount(), 1u);
}

TEST_F(EventTest, DestroyedComponentStillSubscribedIsSkipped) {
  struct Careless : engine::Component {
    void OnCreated() override { g_event.Add(this, &Careless::Hear); }
    void Hear() { g_heard.push_back("careless"); }
  };
  {
    engine::Engine engine;
    auto& c = engine.CreateObject("c").AddComponent<Careless>();
    engine.Destroy(c.sceneObject());
    engine.Step(1.0 / 60);
  }
  g_event.Raise();  // must not call into freed memory
  EXPECT_TRUE(g_heard.empty());
}

}  // namespace
