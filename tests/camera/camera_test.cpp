// Cameras: the main camera, rays through screen points, world to viewport and screen.

#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;

// Checks a camera's conversions between world, viewport and screen space, first end to end through
// a physics ray cast, then against worked-out positions. The first test turns the centre of the
// screen into a ray and expects it to strike a sphere placed along the camera's forward axis. The
// second projects each world point to viewport and screen, then takes the screen point back to a
// point and to a ray, so both directions have to agree.
TEST(CameraTest, TheMainCameraRayThroughTheScreenCentreHitsTheObjectInFrontOfIt) {
  for (auto projection : {engine::Camera::Projection::Perspective, engine::Camera::Projection::Orthographic}) {
    engine::Engine e(1);
    // Made first and left untagged, so the main camera has to be chosen by its tag rather than by
    // creation order.
    auto& untagged = e.CreateObject("other camera");
    untagged.AddComponent<engine::Camera>();
    auto& cam = e.CreateObject("camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({3, 4, -5});
    cam.transform().SetEulerAngles({20, -35, 10});
    auto camera = cam.AddComponent<engine::Camera>();
    camera->SetProjection(projection);
    ASSERT_EQ(engine::Camera::Main(), camera.Get());

    auto& target = e.CreateObject("target");
    target.transform().SetPosition(cam.transform().Position() + cam.transform().Forward() * 12.0f);
    target.AddComponent<engine::SphereCollider>(0.25f);
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::PhysicsWorld::Of(e).Raycast(camera->ScreenPointToRay(engine::Screen::Of(e).Center()), hit));
    EXPECT_EQ(hit.collider->Name(), "target");
    // The ray aims at the sphere's centre, so the surface point it meets lies one radius, 0.25,
    // away from it.
    EXPECT_NEAR(glm::length(hit.point - target.transform().Position()), 0.25f, 1e-3f);
  }
}

TEST(CameraTest, WorldViewportAndScreenPointsAgree) {
  engine::Engine e(1);
  engine::Screen::Of(e).SetSize(540, 960);
  auto& cam = e.CreateObject("camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 0, -10});
  auto camera = cam.AddComponent<engine::Camera>();
  camera->SetFieldOfView(60.0f);
  // Half the height seen 10 units ahead at a 60 degree field of view, about 5.77; the 540 by 960
  // screen makes the half width about 3.25.
  const float halfHeight = 10.0f * std::tan(30.0f * engine::kDegToRad);
  const float halfWidth = halfHeight * 540.0f / 960.0f;

  struct Case {
    engine::Camera::Projection projection;
    Vector3 world;
    Vector3 viewport;
  };
  using P = engine::Camera::Projection;
  // Viewport z is the distance ahead of the camera: world z 10 seen from -10 gives 20. The
  // orthographic rows rest on a half height of 5, so y 2.5 gives 0.5 + 2.5 / 10 = 0.75.
  const Case cases[] = {
      {P::Perspective, {0, 0, 0}, {0.5f, 0.5f, 10}},
      {P::Perspective, {halfWidth, halfHeight, 0}, {1, 1, 10}},     // top-right corner
      {P::Perspective, {-halfWidth, 0, 0}, {0, 0.5f, 10}},
      {P::Perspective, {halfWidth, 0, 10}, {0.75f, 0.5f, 20}},      // twice as far, half as wide
      {P::Orthographic, {5.0f * 540 / 960, -5, 0}, {1, 0, 10}},      // bottom-right
      {P::Orthographic, {0, 2.5f, 30}, {0.5f, 0.75f, 40}},
  };
  for (const Case& c : cases) {
    camera->SetProjection(c.projection);
    const Vector3 v = camera->WorldToViewportPoint(c.world);
    EXPECT_NEAR(glm::length(v - c.viewport), 0.0f, 1e-4f) << v.x << " " << v.y << " " << v.z;
    const Vector3 s = camera->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.viewport.x * 540.0f, 1e-2f);
    EXPECT_NEAR(s.y, (1.0f - c.viewport.y) * 960.0f, 1e-2f) << "screen y runs down from the top";
    EXPECT_NEAR(glm::length(camera->ScreenToWorldPoint(s) - c.world), 0.0f, 1e-3f);
    // The ray through the screen point passes through the world point.
    const engine::Ray ray = camera->ScreenPointToRay({s.x, s.y});
    const Vector3 toPoint = c.world - ray.origin;
    // A zero cross product puts the point on the ray's line, and the positive dot product rules
    // out a point behind its origin.
    EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
  }
}

}  // namespace
