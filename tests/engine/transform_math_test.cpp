// Transforms through the parent chain, the Euler convention, the random
// source and the log's colour tags.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/core.hpp"

namespace {

using engine::Vector3;
namespace math = engine::math;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldPlacementThroughTheParentChain) {
  engine::Engine engine;
  auto& parent = engine.CreateObject("parent");
  parent.transform().SetLocalPosition({1, 2, 3});
  parent.transform().SetLocalRotation(math::Euler(0, 0, 90));
  parent.transform().SetLocalScale({2, 2, 2});
  auto& child = engine.CreateObject("child", &parent.transform());
  child.transform().SetLocalPosition({1, 0, 0});

  // 90 degrees about z takes local +x to world +y; the scale doubles it.
  ExpectNear(child.transform().Position(), {1, 4, 3});
  ExpectNear(child.transform().LossyScale(), {2, 2, 2});
  child.transform().SetPosition({1, 2, 3});
  ExpectNear(child.transform().LocalPosition(), {0, 0, 0});
  child.transform().SetRotation(math::Identity());
  EXPECT_NEAR(math::Angle(child.transform().LocalRotation(), math::Euler(0, 0, -90)), 0.0f, 1e-3f);
}

// World points set on a child go through its parent's inverse placement,
// which must follow the parent (and the parent's parent) as they move.
TEST(TransformTest, SettingAWorldPositionFollowsAMovingParentChain) {
  engine::Engine engine;
  auto& grand = engine.CreateObject("grand");
  auto& parent = engine.CreateObject("parent", &grand.transform());
  parent.transform().SetLocalPosition({1, 0, 0});
  auto& child = engine.CreateObject("child", &parent.transform());
  struct Move {
    const char* what;
    engine::Transform* moved;
    Vector3 position, euler, scale;
  };
  const Move moves[] = {
      {"the parent shifts", &parent.transform(), {3, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {"the parent turns", &parent.transform(), {3, 0, 0}, {0, 0, 90}, {1, 1, 1}},
      {"the grandparent scales", &grand.transform(), {0, 0, 0}, {0, 0, 0}, {2, 2, 2}},
      {"the grandparent moves and turns", &grand.transform(), {-4, 1, 0}, {0, 90, 0}, {2, 2, 2}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    child.transform().SetPosition({5, 6, 7});  // worked out before the move
    m.moved->SetLocalPosition(m.position);
    m.moved->SetLocalRotation(math::Euler(m.euler.x, m.euler.y, m.euler.z));
    m.moved->SetLocalScale(m.scale);
    child.transform().SetPosition({5, 6, 7});
    ExpectNear(child.transform().Position(), {5, 6, 7});
    ExpectNear(child.transform().InverseTransformPoint(child.transform().Position()), {0, 0, 0});
  }
}

TEST(TransformTest, SetParentKeepsOrDropsTheWorldPlacement) {
  engine::Engine engine;
  auto& a = engine.CreateObject("a");
  a.transform().SetPosition({10, 0, 0});
  a.transform().SetRotation(math::Euler(0, 90, 0));
  auto& b = engine.CreateObject("b");
  b.transform().SetPosition({0, 5, 0});

  b.transform().SetParent(&a.transform(), true);
  ExpectNear(b.transform().Position(), {0, 5, 0});
  EXPECT_EQ(a.transform().ChildCount(), 1u);

  auto& c = engine.CreateObject("c");
  c.transform().SetPosition({0, 5, 0});
  c.transform().SetParent(&a.transform(), false);
  ExpectNear(c.transform().LocalPosition(), {0, 5, 0});
  ExpectNear(c.transform().Position(), {10, 5, 0});

  c.transform().SetParent(nullptr, true);
  ExpectNear(c.transform().Position(), {10, 5, 0});
  // A cycle is refused.
  a.transform().SetParent(&b.transform());
  EXPECT_EQ(a.transform().Parent(), nullptr);
}

TEST(TransformTest, MovingUnderAnInactiveParentDeactivates) {
  engine::Engine engine;
  auto& hidden = engine.CreateObject("hidden");
  hidden.SetActive(false);
  auto& o = engine.CreateObject("o");
  o.transform().SetParent(&hidden.transform());
  EXPECT_TRUE(o.ActiveSelf());
  EXPECT_FALSE(o.ActiveInHierarchy());
}

TEST(MathTest, EulerAnglesComposeZThenXThenY) {
  // A gear's axle is its local y; at (tilt, 90, 270) it points at the camera
  // (-z) whatever the tilt, and the tilt turns the gear about that axle, which
  // is how neighbouring gears get their teeth half a tooth apart.
  for (float tilt : {0.0f, 22.5f, 26.0f}) {
    const auto q = math::Euler(tilt, 90, 270);
    ExpectNear(q * Vector3(0, 1, 0), {0, 0, -1});
    const Vector3 tooth = q * Vector3(0, 0, 1);
    EXPECT_NEAR(tooth.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::atan2(tooth.y, tooth.x) * engine::kRadToDeg, -tilt, 1e-3f) << tilt;
  }
  // z first, then x: local +x turned 90 about z is +y, and then 90 about x is +z.
  ExpectNear(math::Euler(90, 0, 90) * Vector3(1, 0, 0), {0, 0, 1});
}

TEST(MathTest, EulerAnglesRoundTrip) {
  const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 90, 270}, {45, 180, 10}, {0, 0, 180}};
  for (const Vector3& e : cases) {
    const auto q = math::Euler(e);
    const Vector3 back = math::EulerAngles(q);
    EXPECT_NEAR(math::Angle(math::Euler(back), q), 0.0f, 0.05f) << e.x << " " << e.y << " " << e.z;
    EXPECT_GE(back.x, 0.0f);
    EXPECT_LT(back.x, 360.0f);
  }
  ExpectNear(math::EulerAngles(math::Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

TEST(MathTest, ATurnAboutZAloneHasTheBitsOfTheFullProduct) {
  // The full product of the three axis turns, as the general case works it out.
  auto full = [](float zDeg) {
    auto turn = [](float radians, const Vector3& axis) {
      if (radians == 0.0f) return engine::Quaternion(1.0f, axis * (radians * 0.5f));
      return glm::angleAxis(radians, axis);
    };
    const auto qx = turn(0.0f, {1, 0, 0});
    const auto qy = turn(0.0f, {0, 1, 0});
    return qy * qx * turn(zDeg * engine::kDegToRad, {0, 0, 1});
  };
  auto bits = [](const engine::Quaternion& q) {
    return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(q.w), std::bit_cast<uint32_t>(q.x),
                                   std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z)};
  };
  std::vector<float> angles = {0.0f, -0.0f, 1e-30f, -1e-30f, 90.0f, -90.0f, 180.0f, -180.0f, 360.0f,
                               720.0f, 1e7f, -3e8f, std::numeric_limits<float>::denorm_min()};
  engine::Random random(5);
  for (int i = 0; i < 300000; ++i) angles.push_back(random.Range(-1000.0f, 1000.0f));
  for (int i = 0; i < 20000; ++i) angles.push_back(random.Range(-1e-3f, 1e-3f));
  for (float z : angles) ASSERT_EQ(bits(math::Euler(0.0f, 0.0f, z)), bits(full(z))) << z;
  // Not finite: both ways give a turn of no number.
  EXPECT_TRUE(std::isnan(math::Euler(0.0f, 0.0f, std::numeric_limits<float>::infinity()).x));
  EXPECT_TRUE(std::isnan(math::Euler(0.0f, 0.0f, std::nanf("")).w));
}

TEST(RandomTest, RangesAndSeeds) {
  engine::Random a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));

  std::map<int, int> seen;
  for (int i = 0; i < 3000; ++i) ++seen[a.Range(3, 6)];
  EXPECT_EQ(seen.size(), 3u);  // 3, 4 and 5; never 6
  EXPECT_EQ(seen.begin()->first, 3);
  EXPECT_EQ(seen.rbegin()->first, 5);
  EXPECT_EQ(a.Range(7, 7), 7);

  for (int i = 0; i < 1000; ++i) {
    const float v = a.Value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    const float r = a.Range(-2.0f, 2.0f);
    EXPECT_GE(r, -2.0f);
    EXPECT_LE(r, 2.0f);
  }
}

TEST(LogTest, LinesAreKeptAsWrittenAndOnlyATerminalGetsColour) {
  engine::LogCapture capture;
  const std::string line = "<color=red>Coin</color> <color=red>100</color> saved";
  engine::Log::Info(line);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].text, line);

  const std::string rendered = engine::RenderColourTags(line);
  EXPECT_EQ(rendered.find("<color"), std::string::npos);
  EXPECT_NE(rendered.find("\x1b[38;2;255;0;0m"), std::string::npos);
  EXPECT_NE(rendered.find("Coin\x1b[0m"), std::string::npos);
  EXPECT_EQ(engine::RenderColourTags("<color=#00ff00>x</color>"), "\x1b[38;2;0;255;0mx\x1b[0m");
  // Unknown tags and stray closers pass through untouched.
  EXPECT_EQ(engine::RenderColourTags("a <b> </color> <color=nope>"), "a <b> </color> <color=nope>");
  EXPECT_EQ(engine::StripColourTags(line), "Coin 100 saved");
  EXPECT_EQ(engine::StripColourTags("a <b> </color> <color=nope>"), "a <b> </color> <color=nope>");

  char path[] = "/tmp/gearsiege-log-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  engine::StreamLogSink(fd).Write({engine::LogLevel::Info, line});  // a file: not a terminal
  close(fd);
  FILE* f = fopen(path, "r");
  char buffer[256] = {};
  ASSERT_NE(fgets(buffer, sizeof buffer, f), nullptr);
  fclose(f);
  unlink(path);
  // A file or a pipe gets plain text: its reader knows no markup.
  EXPECT_EQ(std::string(buffer), engine::StripColourTags(line) + "\n");
  EXPECT_EQ(std::string(buffer).find("<color"), std::string::npos) << buffer;
}

}  // namespace
