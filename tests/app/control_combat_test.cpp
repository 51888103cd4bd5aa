// The control interface on a real level's fight: the player, enemies and weapons
// parts of the snapshot read the live components, and the throw, hit, poison,
// instant_kill and enemy_killed events name the enemies by the ids that their
// enemy_spawned events gave them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Concretes/EnemyController.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "data/content_tables.hpp"
#include "support/control_level_test.hpp"

namespace {

using nlohmann::json;

class ControlCombatTest : public testing_support::ControlLevelTest {
 protected:
  json State() { return Ask(R"({"cmd":"state"})")["state"]; }
  std::vector<json> Events(const std::string& name) {
    std::vector<json> found;
    const json answer = Ask(R"({"cmd":"events"})");
    for (const json& e : answer["events"])
      if (e["name"] == name) found.push_back(e);
    return found;
  }
  // The id the observer gave the first enemy, once the spawner has made it.
  int FirstEnemyId() {
    const json answer = Ask(R"({"cmd":"step","frames":600,"until":"enemy_spawned"})");
    EXPECT_EQ(answer["stopped"], "until");
    const std::vector<json> spawned = Events("enemy_spawned");
    EXPECT_FALSE(spawned.empty());
    return spawned.empty() ? 0 : spawned.front()["id"].get<int>();
  }
  // Throws axes at the nearest enemy until `event` has been heard.
  json ThrowUntil(const std::string& event) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      PlayerController::Instance()->ThrowWeapon(WeaponType::Axe);
      const json answer = Ask(R"({"cmd":"step","frames":60,"until":")" + event + R"("})");
      if (answer["stopped"] == "until") return answer;
    }
    ADD_FAILURE() << "no " << event;
    return {};
  }

};

TEST_F(ControlCombatTest, HitsAndKillsNameTheEnemyAndTheSnapshotFollowsTheLiveFight) {
  const int id = FirstEnemyId();
  const EnemyController& enemy = *level_.Spawner().transform().Children().front()->sceneObject().GetComponent<EnemyController>();
  const int32_t health = enemy.Health();
  // Wait for it to come into range, then hit it.
  level_.StepUntil([] { return PlayerController::Instance()->NearestEnemy() != nullptr; }, 60 * 20);
  ThrowUntil("hit");
  const std::vector<json> throws = Events("throw");
  ASSERT_FALSE(throws.empty());
  EXPECT_EQ(throws.back()["weapon"], "Axe");
  EXPECT_EQ(throws.back()["count"], 1);
  json state = State();
  ASSERT_EQ(state["enemies"].size(), 1u);
  EXPECT_EQ(state["enemies"][0]["id"], id);
  EXPECT_EQ(state["enemies"][0]["health"], enemy.Health());
  EXPECT_EQ(state["enemies"][0]["maxHealth"], health);
  EXPECT_LT(enemy.Health(), health);
  EXPECT_EQ(state["player"]["health"], PlayerController::Instance()->Health());
  EXPECT_EQ(state["player"]["maxHealth"], PlayerController::Instance()->MaxHealth());
  const WeaponPoolManager& axes = *WeaponPoolManager::GetPoolManager(WeaponType::Axe);
  EXPECT_EQ(state["weapons"]["pooled"]["Axe"], axes.IdleCount());
  EXPECT_EQ(state["weapons"]["inFlight"], axes.transform().ChildCount() - axes.IdleCount());

  ThrowUntil("enemy_killed");
  state = State();
  ASSERT_FALSE(state["enemies"].empty());
  EXPECT_EQ(state["enemies"][0]["id"], id);
  EXPECT_EQ(state["enemies"][0]["state"], "dying");
  EXPECT_EQ(state["enemies"][0]["health"], 0);
  std::vector<json> hits, killed;
  const json events = Ask(R"({"cmd":"events"})");
  for (const json& e : events["events"]) {
    if (e["name"] == "hit") hits.push_back(e);
    if (e["name"] == "enemy_killed") killed.push_back(e);
  }
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.back()["target"], id);
  EXPECT_EQ(hits.back()["weapon"], "Axe");
  EXPECT_EQ(hits.back()["critical"], false);
  EXPECT_EQ(hits.back()["damage"], content::Weapon(WeaponType::Axe).damage);
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0]["id"], id);
  EXPECT_EQ(killed[0]["template"], 0);
}

TEST_F(ControlCombatTest, PoisonAndInstantKillAreHeardOnTheirTarget) {
  GameManager& game = level_.Game();
  game.IncreasePoisonChance(1.0f);
  game.IncreaseInstantKillChance(1.0f);
  const int id = FirstEnemyId();
  level_.StepUntil([] { return PlayerController::Instance()->NearestEnemy() != nullptr; }, 60 * 20);
  ThrowUntil("instant_kill");
  std::vector<json> poison, instantKill;
  const json events = Ask(R"({"cmd":"events"})");
  for (const json& e : events["events"]) {
    if (e["name"] == "poison") poison.push_back(e);
    if (e["name"] == "instant_kill") instantKill.push_back(e);
  }
  ASSERT_EQ(instantKill.size(), 1u);
  EXPECT_EQ(instantKill[0]["target"], id);
  // The first tick lands inside the hit, before the instant kill ends it.
  ASSERT_EQ(poison.size(), 1u);
  EXPECT_EQ(poison[0]["target"], id);
  EXPECT_EQ(poison[0]["damage"], 2);
  EXPECT_EQ(poison[0]["frame"], instantKill[0]["frame"]);
}

}  // namespace
