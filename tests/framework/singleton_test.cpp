// Singleton bases: who becomes Instance, who survives a scene load, who is destroyed.

#include <gtest/gtest.h>

#include "Quenvale/Abstracts/Patterns/PersistentSingleton.hpp"
#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/core.hpp"

namespace {

using Quenvale::Abstracts::Patterns::PersistentSingleton;
using Quenvale::Abstracts::Patterns::SceneSingleton;

// The classes here register themselves from OnCreated, and the tests watch what the two bases do
// with a second registration. The scene base hands Instance to the latest component and leaves the
// earlier one alive. The persistent base keeps the first, destroys the newcomer's object and
// carries its own object across scene loads. Tests step the engine before checking, so that
// requested loads and destructions have taken effect.
class SceneManager : public SceneSingleton<SceneManager> {
 public:
  void OnCreated() override { SetSingleton(this); }
};

// With a single Instance shared by all scene singletons, the SceneManager registered after this
// one would displace it.
class OtherSceneManager : public SceneSingleton<OtherSceneManager> {
 public:
  void OnCreated() override { SetSingleton(this); }
};

class LastingManager : public PersistentSingleton<LastingManager> {
 public:
  void OnCreated() override { SetSingleton(this); }
};

// Both scenes in the build list are made this way, so loading the second creates a rival to the
// surviving manager.
engine::SceneDefinition SceneWith(const char* name) {
  return {name, [](engine::Engine& e) { e.CreateObject("Lasting").AddComponent<LastingManager>(); }};
}

TEST(SingletonTest, TheSceneSingletonRegisteredLastWinsAndTheFirstLivesOn) {
  engine::Engine engine(1);
  auto first = engine.CreateObject("first").AddComponent<SceneManager>();
  auto other = engine.CreateObject("other").AddComponent<OtherSceneManager>();
  auto second = engine.CreateObject("second").AddComponent<SceneManager>();
  engine.Step(1.0 / 60);
  EXPECT_EQ(SceneManager::Instance(), second.Get());
  EXPECT_EQ(OtherSceneManager::Instance(), other.Get()) << "each class keeps its own Instance";
  EXPECT_TRUE(first->IsAlive());
  EXPECT_TRUE(first->IsActiveAndEnabled());
}

TEST(SingletonTest, TheLastingSingletonKeepsTheFirstAcrossLoadsAndDestroysNewcomers) {
  engine::Engine engine(1);
  engine.SetBuildList({SceneWith("Loading"), SceneWith("Level")});
  engine.LoadSceneImmediately(0);
  LastingManager* first = LastingManager::Instance();
  ASSERT_NE(first, nullptr);

  engine.LoadScene(1);  // its own LastingManager is a newcomer
  engine.Step(1.0 / 60);
  engine.Step(1.0 / 60);
  // The address is compared before first is dereferenced, but a failed EXPECT does not stop the
  // test.
  EXPECT_EQ(LastingManager::Instance(), first);
  EXPECT_TRUE(first->IsAlive());
  EXPECT_EQ(engine.FindObjectsOfType<LastingManager>().size(), 1u);
  EXPECT_EQ(engine.ObjectCount(), 1u) << "the newcomer's object is gone";
}

TEST(SingletonTest, ANewcomerTakesOverOnceTheFirstIsGone) {
  engine::Engine engine(1);
  auto first = engine.CreateObject("first").AddComponent<LastingManager>();
  // Destroys the whole object, not just the component. After the step Instance must be null rather
  // than point at the destroyed manager.
  engine.Destroy(first->sceneObject());
  engine.Step(1.0 / 60);
  EXPECT_EQ(LastingManager::Instance(), nullptr);
  auto second = engine.CreateObject("second").AddComponent<LastingManager>();
  engine.Step(1.0 / 60);
  EXPECT_EQ(LastingManager::Instance(), second.Get());
  EXPECT_TRUE(second->sceneObject().SurvivesSceneLoad());
}

TEST(SingletonTest, OnlyTheObjectCarryingTheLastingSingletonSurvivesNotItsHierarchy) {
  engine::Engine engine(1);
  auto nested = [](engine::Engine& e) {
    auto& managers = e.CreateObject("Managers");
    e.CreateObject("Scene manager", &managers.transform());
    auto& lasting = e.CreateObject("Lasting", &managers.transform());
    lasting.transform().SetLocalPosition({1, 2, 3});
    managers.transform().SetLocalPosition({10, 0, 0});
    // Added last, once both offsets are set, so registration finds the object in its final place.
    // Its world position is the parent's (10, 0, 0) plus the local (1, 2, 3), giving (11, 2, 3).
    lasting.AddComponent<LastingManager>();
  };
  // The second scene creates nothing, so whatever is counted after the load was carried over from
  // the first.
  engine.SetBuildList({{"Loading", nested}, {"Level", [](engine::Engine&) {}}});
  engine.LoadSceneImmediately(0);
  LastingManager* first = LastingManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform().Position(), engine::Vector3(11, 2, 3)) << "it keeps its place in the world";

  engine.LoadScene(1);
  engine.Step(1.0 / 60);
  EXPECT_EQ(LastingManager::Instance(), first);
  EXPECT_EQ(engine.Find("Managers"), nullptr);
  EXPECT_EQ(engine.Find("Scene manager"), nullptr);
  EXPECT_EQ(engine.ObjectCount(), 1u);
  EXPECT_TRUE(first->sceneObject().SurvivesSceneLoad());
}

}  // namespace
