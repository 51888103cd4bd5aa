#pragma once
// A real level driven through the control interface in this process: the
// loading scene runs out and the level's first frame has run when a test begins.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "control/session.hpp"
#include "support/level_fixture.hpp"

namespace testing_support {

class ControlLevelTest : public ::testing::Test {
 protected:
  ControlLevelTest() {
    level_.Engine().LoadSceneImmediately(content::kLoadingSceneIndex);
    session_ = std::make_unique<control::Session>(level_.Engine(), control::SessionOptions{});
    // The loading bar fills for five seconds, the level loads at the end of
    // frame 300, and its first frame follows.
    Ask(R"({"cmd":"step","frames":301})");
  }

  nlohmann::json Ask(const std::string& request) {
    const nlohmann::json answer = nlohmann::json::parse(session_->Handle(request));
    EXPECT_TRUE(answer["ok"].get<bool>()) << request << ": " << answer.dump();
    return answer;
  }

  LevelFixture level_;
  std::unique_ptr<control::Session> session_;
};

}  // namespace testing_support
