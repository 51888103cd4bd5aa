// The window's mouse and touches as the one pointer (events made by hand; no display needed).

#include <gtest/gtest.h>

#include "engine/sdl_pointer_input.hpp"

namespace {

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Focus(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

struct Input {
  engine::SdlPointerInput input;
  void Frame(std::initializer_list<SDL_Event> events) {
    input.BeginFrame();
    for (const SDL_Event& e : events) input.Handle(e, 400, 800, 200, 400);  // a window at twice the pixels
    input.EndFrame();
  }
};

TEST(SdlPointerInputTest, TheFirstFingerIsThePointerUntilItLifts) {
  Input in;
  in.Frame({Finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f)});
  EXPECT_TRUE(in.input.Held());
  EXPECT_EQ(in.input.Position(), engine::Vector2(100, 400));
  // A second finger neither moves nor releases the pointer.
  in.Frame({Finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f),
            Finger(SDL_FINGERUP, 2, 0.8f, 0.8f)});
  EXPECT_TRUE(in.input.Held());
  EXPECT_EQ(in.input.Position(), engine::Vector2(100, 400));
  in.Frame({Finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f)});
  EXPECT_EQ(in.input.Position(), engine::Vector2(200, 400));
  in.Frame({Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
  EXPECT_FALSE(in.input.Held());
  // With the first one gone, the next finger down takes over.
  in.Frame({Finger(SDL_FINGERDOWN, 3, 0.1f, 0.1f)});
  EXPECT_TRUE(in.input.Held());
  EXPECT_EQ(in.input.Position(), engine::Vector2(40, 80));
}

TEST(SdlPointerInputTest, LosingFocusReleasesAPressAndAQuickTapHoldsForOneFrame) {
  Input in;
  in.Frame({Mouse(SDL_MOUSEBUTTONDOWN, 50, 60)});
  EXPECT_TRUE(in.input.Held());
  EXPECT_EQ(in.input.Position(), engine::Vector2(100, 120));
  in.Frame({Focus(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_FALSE(in.input.Held());
  // Its release goes to another window; the next frames stay released.
  in.Frame({});
  EXPECT_FALSE(in.input.Held());

  in.Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Mouse(SDL_MOUSEBUTTONUP, 10, 10)});
  EXPECT_TRUE(in.input.Held());
  in.Frame({});
  EXPECT_FALSE(in.input.Held());
}

}  // namespace
