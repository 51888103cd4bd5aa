// Navigation agents on the flat battlefield.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core.hpp"
#include "engine/navigation.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::NavigationMesh::Of(engine_).AddWalkableRect({-10, -5}, {10, 5}); }
  engine::NavigationAgent& Agent(const Vector3& at, float speed = 2.0f) {
    auto& o = engine_.CreateObject("agent");
    o.transform().SetPosition(at);
    auto agent = o.AddComponent<engine::NavigationAgent>();
    agent->SetSpeed(speed);
    return *agent;
  }
  engine::Engine engine_{1};
  engine::HeadlessRunner runner_{engine_};
};

TEST_F(NavigationTest, AnAgentWalksAtItsSpeedAndStopsWithinItsStoppingDistance) {
  auto& agent = Agent({-8, 0, 3});
  agent.SetStoppingDistance(0.5f);
  agent.SetDestination({0, 0, 99});
  runner_.Run(60);  // one second at 2 units a second
  EXPECT_NEAR(agent.transform().Position().x, -6.0f, 0.05f);
  EXPECT_EQ(agent.transform().Position().z, 3.0f) << "the agent keeps its own depth";
  const int frames = runner_.RunUntil([&] { return agent.HasArrived(); }, 600);
  EXPECT_LT(frames, 600);
  runner_.Run(60);
  EXPECT_NEAR(agent.RemainingDistance(), 0.5f, 1e-3f) << "it holds at the edge of the stopping distance";

  // Stopped, it stays put even with a new destination; resumed, it walks on.
  agent.Stop();
  agent.SetDestination({5, 0, 0});
  runner_.Run(30);
  EXPECT_NEAR(agent.transform().Position().x, -0.5f, 1e-3f);
  agent.Resume();
  runner_.Run(30);
  EXPECT_NEAR(agent.transform().Position().x, 0.5f, 0.05f);
}

TEST_F(NavigationTest, AgentsKeepApartInsteadOfCollapsingIntoOnePoint) {
  std::vector<engine::NavigationAgent*> agents;
  for (int i = 0; i < 5; ++i) {
    agents.push_back(&Agent({-8.0f + 0.01f * static_cast<float>(i), 0, 0}, 3.0f));
    agents.back()->SetRadius(0.4f);
    agents.back()->SetStoppingDistance(0.1f);
    agents.back()->SetDestination({4, 0, 0});
  }
  runner_.Run(600);
  for (size_t i = 0; i < agents.size(); ++i)
    for (size_t j = i + 1; j < agents.size(); ++j)
      EXPECT_GE(glm::length(agents[i]->transform().Position() - agents[j]->transform().Position()),
                0.8f - 1e-3f);
  // They gathered around the destination rather than stalling where they began.
  for (auto* a : agents) EXPECT_LT(a->RemainingDistance(), 3.0f);
}

// A crowd longer than one word of the nearby-agent marks: the one standing in
// the walker's way is far down the list, and still pushes it out.
TEST_F(NavigationTest, AWalkerKeepsOutOfAnAgentLateInALongCrowd) {
  for (int i = 0; i < 70; ++i) Agent({-9.5f + 0.27f * static_cast<float>(i), -4, 0}).SetRadius(0.1f);
  auto& blocker = Agent({0, 2, 0});
  blocker.SetRadius(0.1f);
  auto& walker = Agent({-5, 2, 0}, 4.0f);
  walker.SetRadius(0.4f);
  walker.SetDestination({5, 2, 0});
  float closest = 100.0f;
  for (int frame = 0; frame < 180; ++frame) {
    runner_.Run(1);
    closest = std::min(closest, glm::length(walker.transform().Position() - blocker.transform().Position()));
  }
  EXPECT_GE(closest, 0.5f - 1e-3f);
  EXPECT_LT(walker.transform().Position().x, 0.0f) << "held in front of the blocker";
  EXPECT_EQ(blocker.transform().Position(), Vector3(0, 2, 0));
}

TEST_F(NavigationTest, AgentsStayOnTheWalkableAreasAndOffThemDoNotMove) {
  auto& walker = Agent({8, 4, 0}, 4.0f);
  walker.SetDestination({20, 8, 0});  // beyond the corner of the area
  runner_.Run(120);
  EXPECT_TRUE(walker.IsOnMesh());
  EXPECT_NEAR(walker.transform().Position().x, 10.0f, 0.1f) << "slides along the edge";

  auto& stranded = Agent({0, 20, 0});
  stranded.SetDestination({0, 0, 0});
  EXPECT_FALSE(stranded.IsOnMesh());
  runner_.Run(30);
  EXPECT_EQ(stranded.transform().Position(), Vector3(0, 20, 0));

  // The rotation flags are kept for content; they move nothing on the flat field.
  stranded.SetUpdatesRotation(false);
  stranded.SetUpdatesUpAxis(false);
  EXPECT_FALSE(stranded.UpdatesRotation());
  EXPECT_FALSE(stranded.UpdatesUpAxis());
}

// An agent's answer for where it stands is kept between frames; the mesh
// changing under it is seen at once, whichever way it changes.
TEST_F(NavigationTest, TheWalkableAreasChangingUnderAnAgentAreSeenAtOnce) {
  auto& mesh = engine::NavigationMesh::Of(engine_);
  auto& walker = Agent({0, 0, 0}, 2.0f);
  walker.SetDestination({8, 0, 0});
  runner_.Run(30);
  const Vector3 stoppedAt = walker.transform().Position();
  EXPECT_GT(stoppedAt.x, 0.5f);

  mesh.Clear();
  EXPECT_FALSE(walker.IsOnMesh());
  runner_.Run(30);
  EXPECT_EQ(walker.transform().Position(), stoppedAt) << "off every area: stays put";

  mesh.AddWalkableRect({-10, -5}, {10, 5});
  EXPECT_TRUE(walker.IsOnMesh());
  runner_.Run(30);
  EXPECT_GT(walker.transform().Position().x, stoppedAt.x + 0.5f) << "walks on again";
}

}  // namespace
