// Lifecycle order, activation, deferred destroy, references and scene loads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core.hpp"

namespace {

// Checks when the engine runs a component's lifecycle calls, and what becomes of objects that are
// switched off, destroyed, given another parent or kept across scene loads. Recorder components
// append to the shared g_calls while the tests drive the engine with steps or an immediate load.
// CallsOf then gives one label's sequence, and IndexOf compares the order of calls between labels.
// First-frame and frame calls come during a step, while destruction and a deferred scene load wait
// for its end. The log is global, so the fixture clears it before each test.
std::vector<std::string> g_calls;

// Records every lifecycle call as "name:Call".
class Recorder : public engine::Component {
 public:
  explicit Recorder(std::string label) : label_(std::move(label)) {}
  void OnCreated() override { Note("Created"); }
  void OnEnabled() override { Note("Enabled"); }
  void OnFirstFrame() override { Note("FirstFrame"); }
  void OnFrame() override { Note("Frame"); }
  void OnDisabled() override { Note("Disabled"); }
  void OnDestroyed() override { Note("Destroyed"); }
  const std::string& Label() const { return label_; }

 protected:
  // Open to derived recorders, which replace a lifecycle call and must log it themselves to stay
  // in the sequence.
  void Note(const char* what) { g_calls.push_back(label_ + ":" + what); }
  std::string label_;
};

// Keeps one label's calls in the order they were made and cuts off the label, so "a:Created" gives
// "Created". The colon is part of the match; without it "a" would also pick up the calls of
// "a-child".
std::vector<std::string> CallsOf(const std::string& label) {
  std::vector<std::string> out;
  for (const auto& c : g_calls)
    if (c.rfind(label + ":", 0) == 0) out.push_back(c.substr(label.size() + 1));
  return out;
}

// Gives the position of the first match. A call that was never made gives SIZE_MAX, so it can
// never pass as the earlier of two.
size_t IndexOf(const std::string& call) {
  for (size_t i = 0; i < g_calls.size(); ++i)
    if (g_calls[i] == call) return i;
  return SIZE_MAX;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  engine::Engine engine_{1};
};

TEST_F(LifecycleTest, SceneLoadRunsEveryCreationStepBeforeAnyFirstFrame) {
  engine_.SetBuildList({{"Level", [](engine::Engine& e) {
                           for (const char* name : {"a", "b", "c"}) {
                             auto& o = e.CreateObject(name);
                             o.AddComponent<Recorder>(name);
                             // Creation waits for the whole scene, so this
                             // child exists before any creation step runs.
                             e.CreateObject(std::string(name) + "-child", &o.transform())
                                 .AddComponent<Recorder>(std::string(name) + "-child");
                           }
                         }}});
  engine_.LoadSceneImmediately(0);
  EXPECT_EQ(g_calls.size(), 12u);  // Created + Enabled for six components, nothing else yet
  engine_.Step(1.0 / 60);
  size_t lastCreated = 0;
  // Starts at the largest value so that the first match replaces it. The load's twelve entries
  // fill positions 0 to 11, so a FirstFrame can appear at 12 at the earliest.
  size_t firstFirstFrame = SIZE_MAX;
  for (size_t i = 0; i < g_calls.size(); ++i) {
    if (g_calls[i].ends_with(":Created")) lastCreated = i;
    if (g_calls[i].ends_with(":FirstFrame")) firstFirstFrame = std::min(firstFirstFrame, i);
  }
  EXPECT_LT(lastCreated, firstFirstFrame);
  EXPECT_EQ(CallsOf("b"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame"}));
  // A parent is created before its child, and the child before the next root.
  EXPECT_LT(IndexOf("a:Created"), IndexOf("a-child:Created"));
  EXPECT_LT(IndexOf("a-child:Created"), IndexOf("b:Created"));
}

// Makes a new object from inside its own first-frame call.
class SpawnsOnFirstFrame : public Recorder {
 public:
  SpawnsOnFirstFrame() : Recorder("spawner") {}
  void OnFirstFrame() override {
    // Logged before the spawn, so the newcomer's creation has to land after this entry.
    Note("FirstFrame");
    engine().Instantiate({"late", [](engine::SceneObject& root) { root.AddComponent<Recorder>("late"); }});
  }
};

TEST_F(LifecycleTest, ObjectMadeInFirstFrameGetsItsFirstFrameInTheSamePhase) {
  engine_.CreateObject("spawner").AddComponent<SpawnsOnFirstFrame>();
  engine_.Step(1.0 / 60);
  EXPECT_EQ(CallsOf("late"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame"}));
  // The spawner's own first frame came before the newcomer's creation.
  EXPECT_LT(IndexOf("spawner:FirstFrame"), IndexOf("late:Created"));
  // The first-frame phase takes in the newcomer before it ends, and only then do the frame calls
  // begin.
  EXPECT_LT(IndexOf("late:FirstFrame"), IndexOf("spawner:Frame"));
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnFirstActivation) {
  // The child is switched off while the template is still being built, before its creation step
  // could run, so it stays silent although its component was added while it was active.
  auto parent = engine_.Instantiate({"p", [](engine::SceneObject& root) {
                                        auto& child = root.engine().CreateObject("c", &root.transform());
                                        child.AddComponent<Recorder>("c");
                                        child.SetActive(false);
                                      }});
  engine_.Step(1.0 / 60);
  EXPECT_TRUE(CallsOf("c").empty());
  auto& child = *parent->transform().Find("c");
  // With the parent off first, the child's own flag can be turned on without making it active in
  // the hierarchy.
  parent->SetActive(false);
  child.sceneObject().SetActive(true);  // still under an inactive parent
  EXPECT_FALSE(child.sceneObject().ActiveInHierarchy());
  EXPECT_TRUE(CallsOf("c").empty());
  // Both flags are on now, so the child is created and enabled within this call, without waiting
  // for a step.
  parent->SetActive(true);
  EXPECT_EQ(CallsOf("c"), (std::vector<std::string>{"Created", "Enabled"}));
  // Creation happens once; a later round of off and on adds only Disabled and Enabled.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(CallsOf("c"),
            (std::vector<std::string>{"Created", "Enabled", "Disabled", "Enabled"}));
  engine_.Step(1.0 / 60);
  EXPECT_EQ(CallsOf("c").back(), "Frame");
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrames) {
  auto& o = engine_.CreateObject("o");
  auto r = o.AddComponent<Recorder>("r");
  engine_.Step(1.0 / 60);
  r->SetEnabled(false);
  // These three frames must leave no entry. Enabling again afterwards resumes with Frame and does
  // not repeat FirstFrame.
  engine_.RunFrames(3);
  r->SetEnabled(true);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(CallsOf("r"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame",
                                                     "Disabled", "Enabled", "Frame"}));
}

// Destroys a target while it is still in use during the frame.
class DestroysInFrame : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;
  // Taken right after Destroy returns, to show that the target outlives the call that asked for
  // its end.
  bool targetAliveAfterCall = false;
  void OnFrame() override {
    // Once the target is gone the reference reads empty, so later frames do nothing.
    if (!target) return;
    engine().Destroy(*target);
    targetAliveAfterCall = static_cast<bool>(target);
  }
};

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameThenReferencesReadEmpty) {
  auto& victim = engine_.CreateObject("victim");
  victim.AddComponent<Recorder>("victim");
  auto& child = engine_.CreateObject("victim-child", &victim.transform());
  engine::Ref<Recorder> childRecorder(child.AddComponent<Recorder>("victim-child"));
  auto killer = engine_.CreateObject("killer").AddComponent<DestroysInFrame>();
  killer->target = victim;
  engine::Ref<engine::SceneObject> childRef(child);

  engine_.Step(1.0 / 60);
  EXPECT_TRUE(killer->targetAliveAfterCall);
  EXPECT_FALSE(killer->target);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(childRecorder);
  // A reference to a destroyed object reads empty, yet it still differs from one that was never
  // set.
  EXPECT_FALSE(childRecorder.IsUnset());
  const auto calls = CallsOf("victim");
  // Stops the test here if the log is too short, since the next lines index back from its end.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "Disabled");
  EXPECT_EQ(calls.back(), "Destroyed");
  // Destroying the parent takes its child along, which leaves the killer as the only object.
  EXPECT_EQ(CallsOf("victim-child").back(), "Destroyed");
  EXPECT_EQ(engine_.ObjectCount(), 1u);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  auto& o = engine_.CreateObject("o");
  auto r = o.AddComponent<Recorder>("r");
  engine::Ref<Recorder> ref(r);
  // Destroys the component alone, so its object stays usable. The component still gets its
  // FirstFrame and Frame in the coming step, and Disabled and Destroyed follow at the end.
  engine_.Destroy(*r);
  EXPECT_EQ(o.GetComponent<Recorder>(), r);  // still there until the frame ends
  engine_.Step(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(CallsOf("r"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame",
                                                     "Disabled", "Destroyed"}));
}

TEST_F(LifecycleTest, SceneReloadKeepsSurvivorsAndRebuildsTheRest) {
  // Static, so the builder can count without capturing anything. It outlives the test, hence the
  // reset to zero on the next line.
  static int builds = 0;
  builds = 0;
  engine_.SetBuildList({{"Loading", [](engine::Engine& e) { e.CreateObject("bar"); }},
                        {"Level", [](engine::Engine& e) {
                           ++builds;
                           e.CreateObject("board").AddComponent<Recorder>("board");
                         }}});
  engine_.LoadSceneImmediately(0);
  auto& keeper = engine_.CreateObject("keeper");
  engine_.CreateObject("keeper-child", &keeper.transform());
  // Only the parent is marked; its child has to survive along with it. Without the mark nothing
  // would set the keeper apart from the bar, which the next load destroys.
  engine_.MarkSurvivesSceneLoad(keeper);
  engine::Ref<engine::SceneObject> bar(engine_.Find("bar"));

  engine_.LoadScene(1);
  EXPECT_EQ(engine_.ActiveSceneIndex(), 0);  // deferred to the end of the frame
  EXPECT_TRUE(bar);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(engine_.ActiveSceneIndex(), 1);
  EXPECT_FALSE(bar);
  engine::Ref<engine::SceneObject> firstBoard(engine_.Find("board"));
  ASSERT_TRUE(firstBoard);

  // Loading the active scene again is a full rebuild: the old board goes and a new one with the
  // same name takes its place.
  engine_.LoadScene(1);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(firstBoard);
  EXPECT_NE(engine_.Find("board"), nullptr);
  EXPECT_NE(engine_.Find("keeper"), nullptr);
  EXPECT_NE(engine_.Find("keeper-child"), nullptr);
  // The first load came at the end of its step, so the first board gets its frames in the second
  // step, before the reload removes it. The second board is created and enabled but has had no
  // step yet.
  EXPECT_EQ(CallsOf("board"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame",
                                                         "Disabled", "Destroyed", "Created", "Enabled"}));
}

// Holds nothing; it gives the lookups by type something to find.
class Marker : public engine::Component {};

TEST_F(LifecycleTest, AChildTakenFromAParentThatIsGoingStaysAndCanStillBeDestroyed) {
  engine_.SetBuildList({{"Level", [](engine::Engine&) {}}});
  auto& crate = engine_.CreateObject("crate");
  auto& coin = engine_.CreateObject("coin", &crate.transform());
  auto& gem = engine_.CreateObject("gem", &crate.transform());
  engine::Ref<engine::SceneObject> coinRef(coin), gemRef(gem);
  engine_.Destroy(crate);
  // The coin was due to go only because of its parent, so leaving the crate lifts that. The gem
  // stays inside and goes with it.
  coin.transform().SetParent(nullptr, true);  // rescued before the crate goes
  EXPECT_FALSE(coin.IsDestroyPending());
  EXPECT_TRUE(gem.IsDestroyPending());
  engine_.Step(1.0 / 60);
  ASSERT_TRUE(coinRef);
  EXPECT_FALSE(gemRef);

  // Its own destroy, asked while under a parent that is going, still holds.
  auto& box = engine_.CreateObject("box");
  auto& key = engine_.CreateObject("key", &box.transform());
  engine::Ref<engine::SceneObject> keyRef(key);
  engine_.Destroy(box);
  // The key is now due to go twice over, through the box and by its own request; taking it out
  // lifts only the first.
  engine_.Destroy(key);
  key.transform().SetParent(nullptr, true);
  EXPECT_TRUE(key.IsDestroyPending());
  engine_.Step(1.0 / 60);
  EXPECT_FALSE(keyRef);

  // The earlier rescue must not protect the coin for good: a destroy of its own still ends it.
  engine_.Destroy(*coinRef);
  engine_.Step(1.0 / 60);
  EXPECT_FALSE(coinRef);
}

// Turns its object back on from its own OnDisabled, as a pooled item that is
// handed out again at once would.
class Reactivates : public Recorder {
 public:
  Reactivates() : Recorder("reactivates") {}
  void OnDisabled() override {
    Note("Disabled");
    // Answers only the first disabling. The flag is set before SetActive, so a call that comes
    // back into this method returns early.
    if (once_) return;
    once_ = true;
    sceneObject().SetActive(true);
  }

 private:
  bool once_ = false;
};

// Counts frames from a routine rather than from OnFrame, so the count shows whether the routine is
// alive. Each enabling starts one.
class Ticks : public engine::Component {
 public:
  int ticks = 0;
  void OnEnabled() override { StartRoutine(Count()); }
  engine::Routine Count() {
    while (true) {
      co_await engine::NextFrame{};
      ++ticks;
    }
  }
};

TEST_F(LifecycleTest, AnObjectReactivatedInItsOwnOnDisabledKeepsItsSiblingsRoutines) {
  auto& o = engine_.CreateObject("pooled");
  o.AddComponent<Reactivates>();
  auto ticks = o.AddComponent<Ticks>();
  engine_.RunFrames(2);
  o.SetActive(false);
  // The object was asked to go off, but its own OnDisabled turned it on again before SetActive
  // returned.
  EXPECT_TRUE(o.ActiveInHierarchy());
  const int before = ticks->ticks;
  engine_.RunFrames(3);
  // One tick for each of the three frames. A lost routine would leave the count at before, and a
  // second one running beside it would give before + 6.
  EXPECT_EQ(ticks->ticks, before + 3) << "the sibling's routine still runs";
  EXPECT_EQ(CallsOf("reactivates"),
            (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame", "Frame", "Disabled",
                                      "Enabled", "Frame", "Frame", "Frame"}));
}

TEST_F(LifecycleTest, ABuilderThrowingAnythingEndsOnlyItsBuild) {
  engine::LogCapture log;
  engine_.SetBuildList({{"Broken", [](engine::Engine& e) {
                          e.CreateObject("half").AddComponent<Recorder>("half");
                          // An int, like the string literal thrown below, does not derive from
                          // std::exception, so only a handler that catches everything can stop it.
                          throw 42;
                        }}});
  engine_.LoadSceneImmediately(0);
  engine_.Instantiate({"broken", [](engine::SceneObject& root) {
                         root.AddComponent<Recorder>("broken");
                         throw "not an exception";
                       }});
  engine_.Instantiate({"after", [](engine::SceneObject& root) { root.AddComponent<Recorder>("after"); }});
  // Every build ended: what was made wakes, and so does all that follows.
  EXPECT_EQ(CallsOf("half"), (std::vector<std::string>{"Created", "Enabled"}));
  EXPECT_EQ(CallsOf("broken"), (std::vector<std::string>{"Created", "Enabled"}));
  EXPECT_EQ(CallsOf("after"), (std::vector<std::string>{"Created", "Enabled"}));
  // One error for each failed build, each naming the scene or the template it came from.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(log.Contains("scene 'Broken'"));
  EXPECT_TRUE(log.Contains("template 'broken'"));
}

TEST_F(LifecycleTest, EveryLookupHandsOutAReferenceThatReadsEmptyOnceDestroyed) {
  engine_.CreateObject("enemy").SetTag("Enemy");
  engine::Template shot{"shot", [](engine::SceneObject& root) { root.AddComponent<Marker>(); }};
  struct Case {
    const char* name;
    // Results of different types all become a Ref to the common base, so one loop can check every
    // lookup.
    std::function<engine::Ref<engine::Object>(engine::Engine&)> lookUp;
  };
  const Case cases[] = {
      {"AddComponent", [](engine::Engine& e) -> engine::Ref<engine::Object> {
         return e.CreateObject("o").AddComponent<Marker>();
       }},
      {"GetComponent", [](engine::Engine& e) -> engine::Ref<engine::Object> {
         auto& o = e.CreateObject("o");
         o.AddComponent<Marker>();
         return o.GetComponent<Marker>();
       }},
      {"GetComponentInParent", [](engine::Engine& e) -> engine::Ref<engine::Object> {
         auto& o = e.CreateObject("o");
         o.AddComponent<Marker>();
         return e.CreateObject("child", &o.transform()).GetComponentInParent<Marker>();
       }},
      {"GetComponentInChildren", [](engine::Engine& e) -> engine::Ref<engine::Object> {
         auto& o = e.CreateObject("o");
         e.CreateObject("child", &o.transform()).AddComponent<Marker>();
         return o.GetComponentInChildren<Marker>();
       }},
      {"FindObjectOfType", [](engine::Engine& e) -> engine::Ref<engine::Object> {
         e.CreateObject("o").AddComponent<Marker>();
         return e.FindObjectOfType<Marker>();
       }},
      {"Instantiate", [&shot](engine::Engine& e) -> engine::Ref<engine::Object> { return e.Instantiate(shot); }},
      {"Find", [](engine::Engine& e) -> engine::Ref<engine::Object> { return e.Find("enemy"); }},
      {"FindWithTag", [](engine::Engine& e) -> engine::Ref<engine::Object> { return e.FindWithTag("Enemy"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Ref<engine::Object> found = c.lookUp(engine_);
    ASSERT_TRUE(found);
    // Clears every root, including what the case itself made, so a lookup by type in the next case
    // can find only that case's own object.
    for (engine::SceneObject* root : engine_.RootObjects()) engine_.Destroy(*root);
    engine_.Step(1.0 / 60);
    EXPECT_FALSE(found);
    // The enemy went with the rest, and the cases that look up by name or tag need it again.
    engine_.CreateObject("enemy").SetTag("Enemy");
  }
}

// Throws from its creation step.
class ThrowsOnCreated : public Recorder {
 public:
  ThrowsOnCreated() : Recorder("thrower") {}
  void OnCreated() override {
    // Logged before the throw, so the sequence shows that the call was entered.
    Note("Created");
    throw std::runtime_error("damaged saved value");
  }
};

TEST_F(LifecycleTest, ExceptionEndsOnlyTheCallThatThrew) {
  engine::LogCapture log;
  engine_.Instantiate({"managers", [](engine::SceneObject& root) {
                         root.AddComponent<ThrowsOnCreated>();
                         root.AddComponent<Recorder>("next");
                       }});
  engine_.RunFrames(2);
  // This component sits on the same object and was added after the thrower, so its full sequence
  // shows that the exception did not spread.
  EXPECT_EQ(CallsOf("next"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame", "Frame"}));
  // The thrower still lives on: only its creation step ended early.
  EXPECT_EQ(CallsOf("thrower"), (std::vector<std::string>{"Created", "Enabled", "FirstFrame", "Frame", "Frame"}));
  // Logged once, not again in the later frames, with the call, the component type, the object and
  // the message.
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("OnCreated"));
  EXPECT_TRUE(log.Contains("ThrowsOnCreated"));
  EXPECT_TRUE(log.Contains("'managers'"));
  EXPECT_TRUE(log.Contains("damaged saved value"));
}

// A second type, so that a lookup can tell one component type from another on the same object.
class OtherMarker : public engine::Component {};

TEST_F(LifecycleTest, FindsComponentsOnObjectParentsAndChildren) {
  auto& root = engine_.CreateObject("root");
  auto rootMarker = root.AddComponent<Marker>();
  auto& mid = engine_.CreateObject("mid", &root.transform());
  auto& leaf = engine_.CreateObject("leaf", &mid.transform());
  auto leafMarker = leaf.AddComponent<Marker>();
  auto other = leaf.AddComponent<OtherMarker>();
  EXPECT_EQ(mid.GetComponent<Marker>(), nullptr);
  // The middle object has no marker of its own, so the search climbs to the root.
  EXPECT_EQ(mid.GetComponentInParent<Marker>(), rootMarker.Get());
  EXPECT_EQ(leaf.GetComponentInParent<Marker>(), leafMarker.Get());  // itself first
  EXPECT_EQ(root.GetComponentInChildren<OtherMarker>(), other.Get());
  // Counts the root's own marker as well as the leaf's.
  EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 2u);
  // A component passes the lookup on to the object it sits on.
  EXPECT_EQ(other->GetComponent<Marker>(), leafMarker.Get());
  leaf.SetActive(false);
  // Inactive objects are passed over unless the caller asks for them with true.
  EXPECT_EQ(root.GetComponentInChildren<OtherMarker>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<OtherMarker>(true), other.Get());
  // The path is relative to this transform, one name per level, and it reaches the leaf although
  // it is switched off.
  EXPECT_EQ(root.transform().Find("mid/leaf"), &leaf.transform());
  leaf.SetTag("Trash");
  EXPECT_TRUE(leaf.CompareTag("Trash"));
}

}  // namespace
