/*
 * Turns a game snapshot into at most one successful move of the bot. Act runs the helpers in a
 * fixed order (panels, chest or store, tutorial or board, buying); the first to return true ends
 * the call, and when none does, frames are let pass. Moves go out through TryDrag and TryTap,
 * which add the reaction time before and the settling time after. The helpers share failed_, the
 * moves known to be useless on the present board. Act updates it by comparing board signatures
 * between calls, so a bot must see its run's snapshots in order.
 */
#include "autoplay/player_bot.hpp"

#include <algorithm>
#include <limits>

#include "data/content_tables.hpp"

namespace autoplay {

namespace {

using nlohmann::json;

std::string CellPlace(int cell) { return "cell:" + std::to_string(cell); }

bool Shown(const json& state, const char* panel) {
  const json& panels = state["ui"]["panels"];
  return panels.is_object() && panels[panel].is_boolean() && panels[panel].get<bool>();
}

}  // namespace

// From the card table: the lowest rank first; a heal first of all while the hero
// is below half health; a card the table does not know last.
int PlayerBot::CardRank(const std::string& name, bool hurt) {
  const content::CardRow* card = content::CardNamed(name);
  if (!card) return std::numeric_limits<int>::max();
  // The integer limits put a heal ahead and an unknown card behind: for a hurt hero a heal of rank
  // 5 still comes before another card of rank 3.
  if (hurt && card->effect == CardEffect::Heal) return std::numeric_limits<int>::min();
  return card->autoplayRank;
}

void PlayerBot::Act(const json& state) {
  if (state["scene"] != "level" || state["board"].is_null()) {
    Wait(options_.idleFrames);
    return;
  }
  const BoardReading board(state["board"], state["levelIndex"].get<int>());
  // Leaving here keeps signature_ and lastAction_ untouched, so the last move is judged only on a
  // board that is ready.
  if (!board.Ready()) {
    Wait(options_.settleFrames);
    return;
  }
  // Judges the move of an earlier call. The same signature means that it changed nothing, so its
  // key goes into failed_; a new signature drops all old failures, as they may work now. Clearing
  // lastAction_ keeps a move from being judged twice.
  const std::string signature = board.Signature();
  if (signature != signature_) {
    failed_.clear();
  } else if (!lastAction_.empty()) {
    failed_.insert(lastAction_);
  }
  signature_ = signature;
  lastAction_.clear();

  const std::string phase = state["flow"]["phase"].get<std::string>();
  if (ActOnPanels(state)) return;
  if (phase == "chest" && ActOnCards(state)) return;
  if (phase == "store" && ActOnStore(state, board)) return;
  if (phase == "tutorial") {
    if (ActOnTutorial(board)) return;
  } else if (phase == "wave" || phase == "moving") {
    // Placing and merging come before buying, since Buy needs a free slot in the bottom row.
    if (ActOnBoard(board)) return;
    if (options_.buys && Buy(state, board)) return;
    if (phase == "wave") {
      // Nothing to do until coins come in (or the wave ends, which takes longer).
      client_.StepUntil("coin_update", options_.waveIdleFrames);
      return;
    }
  }
  Wait(options_.idleFrames);
}

bool PlayerBot::ActOnPanels(const json& state) {
  if (Shown(state, "pause")) return TryTap("resume");
  if (Shown(state, "win")) return TryTap("win_close");
  if (Shown(state, "lose")) return TryTap("lose_close");
  return false;
}

bool PlayerBot::ActOnCards(const json& state) {
  if (!Shown(state, "cards")) return false;
  const json& cards = state["ui"]["cards"];
  if (!cards.is_array() || cards.empty()) return false;  // still being dealt
  if (!options_.buys) return TryTap("chest_close");
  const int gem = state["gem"].get<int>();
  const json& player = state["player"];
  const bool hurt = player.is_object() && player["health"].get<double>() < 0.5 * player["maxHealth"].get<double>();
  auto rank = [&](const std::string& type) { return CardRank(type, hurt); };
  // Finds the lowest rank among the cards that can be tapped and paid for; on a tie the earlier
  // card stays. A card missing from the table can still be taken when it is the only one
  // affordable.
  int best = -1;
  for (size_t i = 0; i < cards.size(); ++i) {
    const json& card = cards[i];
    if (!card["interactable"].get<bool>() || card["price"].get<int>() > gem) continue;
    if (best < 0 || rank(card["type"].get<std::string>()) < rank(cards[static_cast<size_t>(best)]["type"].get<std::string>()))
      best = static_cast<int>(i);
  }
  if (best >= 0 && Human() && Slips()) {
    // Taken by its picture rather than weighed: any other card it can pay for.
    std::vector<int> others;
    for (size_t i = 0; i < cards.size(); ++i)
      if (static_cast<int>(i) != best && cards[i]["interactable"].get<bool>() && cards[i]["price"].get<int>() <= gem)
        others.push_back(static_cast<int>(i));
    if (!others.empty()) best = others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(draws_)];
  }
  if (best >= 0 && TryTap("card:" + std::to_string(best))) return true;
  return TryTap("chest_close");
}

bool PlayerBot::ActOnStore(const json& /*state*/, const BoardReading& board) {
  if (!board.StoreOpen()) return false;
  if (!options_.buys) return TryTap("store_close");
  // Weapon gears first, then plain gears, highest first.
  std::vector<size_t> offers;
  for (size_t i = 0; i < board.Store().size(); ++i) {
    const SlotReading& slot = board.Store()[i];
    if (slot.gear && slot.affordable) offers.push_back(i);
  }
  // Weapon gears of 2 and 4 and a plain 8 are tried as weapon 4, weapon 2, plain 8. Equal offers
  // keep the store's order.
  std::stable_sort(offers.begin(), offers.end(), [&board](size_t a, size_t b) {
    const GearReading& ga = *board.Store()[a].gear;
    const GearReading& gb = *board.Store()[b].gear;
    if (ga.weapon.empty() != gb.weapon.empty()) return !ga.weapon.empty();
    return ga.value > gb.value;
  });
  for (size_t i : offers) {
    const SlotReading& slot = board.Store()[i];
    const std::vector<int> targets =
        Choose(slot.gear->big ? board.FreeBlocksByPreference() : board.FreeCellsByPreference());
    // One offer is placed per call, because the free places were read before the move; the next
    // snapshot serves the other offers.
    for (int cell : targets)
      if (TryDrag(slot.place, CellPlace(cell))) return true;
  }
  return TryTap("store_close");
}

bool PlayerBot::ActOnTutorial(const BoardReading& board) {
  // Only the first filled slot is handled, and the buy below is reached only with an empty row.
  // Choose is not used, so the tutorial sees no slips.
  for (const SlotReading& bottom : board.Bottom()) {
    if (!bottom.gear) continue;
    // The second gear merges onto the first.
    for (size_t cell = 0; cell < board.Cells().size(); ++cell) {
      const auto& gear = board.Cells()[cell].gear;
      if (gear && gear->IsMovablePlain() && gear->value == bottom.gear->value &&
          TryDrag(bottom.place, CellPlace(static_cast<int>(cell))))
        return true;
    }
    // The first goes where the tutorial lets it settle: tried cell by cell.
    for (int cell : board.FreeCellsByPreference())
      if (TryDrag(bottom.place, CellPlace(cell))) return true;
    return false;
  }
  return board.BuyEnabled() && TryTap("buy");
}

bool PlayerBot::ActOnBoard(const BoardReading& board) {
  const auto& cells = board.Cells();
  const auto& connected = board.Connected();
  // A bought gear: onto an equal one (a merge), else next to the chain.
  for (const SlotReading& bottom : board.Bottom()) {
    if (!bottom.gear || !bottom.gear->IsMovablePlain()) continue;
    std::vector<int> equal;
    for (int cell = 0; cell < static_cast<int>(cells.size()); ++cell) {
      const auto& gear = cells[static_cast<size_t>(cell)].gear;
      if (gear && gear->IsMovablePlain() && gear->value == bottom.gear->value && gear->value < board.MaxGearValue()) equal.push_back(cell);
    }
    // A target on the driving chain beats one off it at any distance; otherwise the nearer to the
    // driving gear comes first.
    std::stable_sort(equal.begin(), equal.end(), [&](int a, int b) {
      return connected[static_cast<size_t>(a)] != connected[static_cast<size_t>(b)] ? connected[static_cast<size_t>(a)]
                                                                                   : board.DistanceToDriver(a) < board.DistanceToDriver(b);
    });
    for (int cell : equal)
      if (TryDrag(bottom.place, CellPlace(cell))) return true;
    for (int cell : Choose(board.FreeCellsByPreference()))
      if (TryDrag(bottom.place, CellPlace(cell))) return true;
  }
  // Two equal gears on the board: the farther onto the nearer.
  for (int a = 0; a < static_cast<int>(cells.size()); ++a) {
    const auto& ga = cells[static_cast<size_t>(a)].gear;
    if (!ga || !ga->IsMovablePlain() || ga->value >= board.MaxGearValue()) continue;
    for (int b = a + 1; b < static_cast<int>(cells.size()); ++b) {
      const auto& gb = cells[static_cast<size_t>(b)].gear;
      if (!gb || !gb->IsMovablePlain() || gb->value != ga->value) continue;
      // The gear on the chain stays put. If both or neither are on it, the nearer one stays, and
      // at equal distance the one with the lower cell index.
      const bool aFirst = connected[static_cast<size_t>(a)] != connected[static_cast<size_t>(b)]
                              ? connected[static_cast<size_t>(a)]
                              : board.DistanceToDriver(a) <= board.DistanceToDriver(b);
      const int keep = aFirst ? a : b;
      const int move = aFirst ? b : a;
      if (TryDrag(CellPlace(move), CellPlace(keep))) return true;
    }
  }
  // A gear cut off from the chain: back next to it.
  const std::vector<int> free = board.FreeCellsByPreference();
  const std::vector<int> blocks = board.FreeBlocksByPreference();
  for (int cell = 0; cell < static_cast<int>(cells.size()); ++cell) {
    const auto& gear = cells[static_cast<size_t>(cell)].gear;
    if (!gear || connected[static_cast<size_t>(cell)] || gear->initial || gear->fixed) continue;
    for (int target : gear->big ? blocks : free) {
      if (target == cell) continue;
      if (TryDrag(CellPlace(cell), CellPlace(target))) return true;
      break;  // the best place only: the others are no nearer to the chain
    }
  }
  return false;
}

bool PlayerBot::Buy(const json& state, const BoardReading& board) {
  if (!board.BuyEnabled() || state["coin"].get<int>() < board.GearPrice()) return false;
  bool bottomFree = false;
  for (const SlotReading& bottom : board.Bottom()) bottomFree = bottomFree || !bottom.gear;
  // The key must be spelled as TryTap builds it, or a buy that changed nothing would be repeated
  // on the same board.
  if (!bottomFree || failed_.count("tap:buy")) return false;
  return TryTap("buy");
}

// A drag the client refuses is recorded as failed at once; one it makes is only noted in
// lastAction_, for Act to judge on the next ready board. Known failures return before React, so
// they cost no game time.
bool PlayerBot::TryDrag(const std::string& from, const std::string& to) {
  const std::string key = "drag:" + from + ">" + to;
  if (failed_.count(key)) return false;
  React();
  if (!client_.Drag(from, to, Human() ? options_.humanDragFrames : 0)) {
    failed_.insert(key);
    return false;
  }
  lastAction_ = key;
  Wait(options_.settleFrames);
  return true;
}

bool PlayerBot::TryTap(const std::string& target) {
  const std::string key = "tap:" + target;
  React();
  if (!client_.Tap(target)) return false;
  // Only the buy is noted, being the one tap looked up in failed_. A refused tap is not recorded
  // and may be tried again.
  if (target == "buy") lastAction_ = key;
  Wait(options_.settleFrames);
  return true;
}

void PlayerBot::Wait(int frames) {
  if (frames > 0) client_.Step(frames);
}

void PlayerBot::React() {
  if (!Human()) return;
  const double seconds = std::uniform_real_distribution<double>(options_.reactionMin, options_.reactionMax)(draws_);
  // At 60 frames a second, 0.8 s gives 48 frames and 1.5 s gives 90. Adding 0.5 rounds to the
  // nearest frame, and a reaction takes at least one.
  Wait(std::max(1, static_cast<int>(seconds / options_.frameSeconds + 0.5)));
}

bool PlayerBot::Slips() { return std::uniform_real_distribution<double>(0.0, 1.0)(draws_) < options_.slipChance; }

std::vector<int> PlayerBot::Choose(std::vector<int> places) {
  if (!Human() || places.size() < 2 || !Slips()) return places;
  // Moves the second or third place to the front and keeps the others in order, so a refused slip
  // falls back on the best: A, B, C, D with pick 2 becomes C, A, B, D. With two places pick can
  // only be 1.
  const size_t reach = std::min<size_t>(places.size(), 3);
  const size_t pick = std::uniform_int_distribution<size_t>(1, reach - 1)(draws_);
  std::rotate(places.begin(), places.begin() + static_cast<long>(pick), places.begin() + static_cast<long>(pick) + 1);
  return places;
}

}  // namespace autoplay
