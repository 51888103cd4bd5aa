#pragma once
// The autoplayer's client in the page, at real speed: the bot's requests are
// answered at once (a refusal is known before any frame runs), and the frames
// they ask for are queued and run one per display frame, each a `pointer` and a
// one-frame `step` through the same control session. The bot acts again when
// the queue is empty, on the state as it is then.
//
//   PacedControlClient client(session, engine);
//   autoplay::PlayerBot bot(client, {});
//   each animation frame: if (client.Idle()) bot.Act(client.State()); else client.RunFrame();

#include <deque>
#include <optional>
#include <string>

#include "autoplay/control_client.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace web {

class PacedControlClient : public autoplay::ControlClient {
 public:
  PacedControlClient(control::Session& session, engine::Engine& engine) : ControlClient(session), engine_(engine) {}

  nlohmann::json Ask(const nlohmann::json& request) override;
  bool Idle() const { return frames_.empty(); }
  // Runs the next queued frame.
  void RunFrame();

 private:
  struct QueuedFrame {
    std::optional<engine::Vector2> pointer;  // set before the frame
    bool held = false;
    std::string until;  // a step that ends early at this event drops the rest of its frames
    int group = 0;
  };
  void QueuePointerFrames(const engine::Vector2& from, const engine::Vector2& to, int frames);

  engine::Engine& engine_;
  std::deque<QueuedFrame> frames_;
  int group_ = 0;
};

}  // namespace web
