// Two processes save into one data folder at once, as the game and the save
// tool do, while a third reads: no set is lost and no value goes backwards.
//
// The game-like writer keeps one store open the whole time; the tool-like one
// opens, sets, writes and closes for every set. Each sets a key of its own per
// round and a counter of its rounds; the reader watches both counters.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "support/temp_folder.hpp"

namespace {

using engine::PreferenceStore;
constexpr int kSets = 200;

enum class Writer { Game, Tool };

std::string Name(Writer writer) { return writer == Writer::Game ? "game" : "tool"; }

// Exits 0 when every write reported success. The game's store does not wait for
// the other writer's lock: it flushes again on its next frame.
[[noreturn]] void WriteAll(const std::filesystem::path& folder, Writer writer) {
  engine::Log::SetDefaultSinkEnabled(false);
  const std::string name = Name(writer);
  std::unique_ptr<PreferenceStore> game;
  if (writer == Writer::Game) game = PreferenceStore::Open(folder);
  for (int i = 1; i <= kSets; ++i) {
    std::unique_ptr<PreferenceStore> tool;
    if (writer == Writer::Tool) tool = PreferenceStore::Open(folder, PreferenceStore::OpenMode::Strict);
    PreferenceStore& store = game ? *game : *tool;
    store.SetString(name + "." + std::to_string(i), std::to_string(i));
    store.SetString(name + ".rounds", std::to_string(i));
    while (!store.Flush()) {
      if (!store.WaitingForLock()) _exit(10);
      ::usleep(1000);  // the next frame
    }
  }
  _exit(0);
}

pid_t Start(const std::filesystem::path& folder, Writer writer) {
  const pid_t child = ::fork();
  if (child == 0) WriteAll(folder, writer);
  return child;
}

bool Running(pid_t child, int& status) { return ::waitpid(child, &status, WNOHANG) == 0; }

// Stops writers that a failed check left running.
struct Reaper {
  pid_t children[2];
  ~Reaper() {
    for (pid_t child : children)
      if (child > 0 && ::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
  }
};

TEST(PreferenceConcurrencyTest, TwoWritersKeepEverySetAndAReaderNeverSeesAValueGoBack) {
  testing_support::TempFolder folder;
  const pid_t writers[] = {Start(folder.Path(), Writer::Game), Start(folder.Path(), Writer::Tool)};
  ASSERT_GT(writers[0], 0);
  ASSERT_GT(writers[1], 0);
  Reaper reaper{{writers[0], writers[1]}};

  int status[2] = {-1, -1};
  bool running[2] = {true, true};
  int seen[2] = {0, 0};
  int reads = 0;
  while (running[0] || running[1]) {
    for (int w = 0; w < 2; ++w)
      if (running[w]) running[w] = Running(writers[w], status[w]);
    std::unique_ptr<PreferenceStore> file;
    ASSERT_NO_THROW(file = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict));
    ++reads;
    for (int w = 0; w < 2; ++w) {
      const auto rounds = file->GetString(Name(static_cast<Writer>(w)) + ".rounds");
      const int now = rounds ? std::stoi(*rounds) : 0;
      ASSERT_GE(now, seen[w]) << Name(static_cast<Writer>(w)) << " went back from " << seen[w] << " to " << now;
      seen[w] = now;
    }
  }
  reaper.children[0] = reaper.children[1] = 0;
  for (int w = 0; w < 2; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0)
        << Name(static_cast<Writer>(w)) << " writer: a write failed, status " << status[w];
  }

  const auto file = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict);
  int lost = 0;
  for (Writer writer : {Writer::Game, Writer::Tool})
    for (int i = 1; i <= kSets; ++i)
      if (file->GetString(Name(writer) + "." + std::to_string(i)) != std::to_string(i)) ++lost;
  EXPECT_EQ(lost, 0) << "sets lost out of " << 2 * kSets;
  EXPECT_EQ(file->GetString("game.rounds"), std::to_string(kSets));
  EXPECT_EQ(file->GetString("tool.rounds"), std::to_string(kSets));
  std::printf("[ concurrency ] %d sets by two writers, %d reads, %d lost\n", 2 * kSets, reads, lost);
}

}  // namespace
