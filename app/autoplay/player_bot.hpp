#pragma once
// The autoplayer's player: it looks at the snapshot and does one thing a person
// would do next, through the control interface's taps and drags (never by
// reaching into the game).
//
// What it does, first that applies:
//   1. A panel asks for a decision: it closes the win or lose panel; in a card
//      chest it takes the card it can pay for that the card table ranks first
//      for it (a heal first when health is below half), else leaves the chest;
//      in the gear store it takes what it can pay for and place, weapon gears
//      first and then the highest gear, else leaves the store.
//   2. The tutorial: it buys when asked and drops the bought gear where the board
//      accepts it, then merges the second gear onto the first.
//   3. The board: a gear in the bottom row goes onto an equal gear on the board to
//      merge, else onto the free cell next to the driving chain nearest to the
//      driving gear; two equal gears on the board merge (the one farther from the
//      driving gear onto the nearer); a gear cut off from the chain moves back to it.
//   4. It buys a gear whenever the buy button lets it (unless told not to buy).
//   5. Otherwise it lets time pass: in a wave until coins come in (at most 1.5 s),
//      else half a second.
// An action that left the board as it was is not tried again until the board changes.
//
// At a human pace it plays as a slow newcomer does: before each tap or drag it
// takes 0.8 to 1.5 s to react, it drags at a hand's speed, and now and then it
// takes a card other than the best or drops a gear on the second or third best cell.

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "autoplay/board_reading.hpp"
#include "autoplay/control_client.hpp"

namespace autoplay {

enum class Pace { Instant, Human };

struct BotOptions {
  Pace pace = Pace::Instant;
  // The bot's own draws (reaction times, slips), apart from the game's random source.
  uint32_t seed = 1;
  double frameSeconds = 1.0 / 60.0;
  // At a human pace: the time to react before each action, drawn in [min, max] seconds.
  double reactionMin = 0.8;
  double reactionMax = 1.5;
  // At a human pace: how long a drag takes, and the chance of a choice that is not the best.
  int humanDragFrames = 30;
  double slipChance = 0.3;
  // False: the bot buys only the gears the tutorial asks for: no more gears, no
  // store offers, no cards.
  bool buys = true;
  // Frames to wait when there is nothing to do.
  int idleFrames = 30;
  // In a wave with nothing to do: frames to wait at most for coins to come in.
  int waveIdleFrames = 90;
  // Frames to let pass after an action, so that the board settles.
  int settleFrames = 4;
};

class PlayerBot {
 public:
  // The cards in the order the bot prefers them.
  // Where a card stands in the order the bot takes them: lower first.
  static int CardRank(const std::string& name, bool hurt);

  PlayerBot(ControlClient& client, const BotOptions& options)
      : client_(client), options_(options), draws_(options.seed) {}

  // Does one thing, then returns; the frames it ran are in the client's frame count.
  void Act(const nlohmann::json& state);

 private:
  bool ActOnPanels(const nlohmann::json& state);
  bool ActOnCards(const nlohmann::json& state);
  bool ActOnStore(const nlohmann::json& state, const BoardReading& board);
  bool ActOnTutorial(const BoardReading& board);
  bool ActOnBoard(const BoardReading& board);
  bool Buy(const nlohmann::json& state, const BoardReading& board);

  // A drag not yet seen to fail on this board; true when it was made.
  bool TryDrag(const std::string& from, const std::string& to);
  bool TryTap(const std::string& target);
  void Wait(int frames);
  // At a human pace, the time it takes to see what to do next; nothing at once.
  void React();
  bool Human() const { return options_.pace == Pace::Human; }
  bool Slips();
  // The places to try, best first; at a human pace sometimes one of the next two first.
  std::vector<int> Choose(std::vector<int> places);

  ControlClient& client_;
  BotOptions options_;
  std::string signature_;          // the board when the last action was made
  std::string lastAction_;         // what that action was
  std::set<std::string> failed_;   // actions that changed nothing on this board
  std::mt19937 draws_;
};

}  // namespace autoplay
