// A writer killed at random moments never leaves a broken preferences file.
//
// A child process opens the store and rewrites every key in a loop, telling the
// parent on a pipe which round it is about to write ("a N") and which it has
// finished ("d N"). The parent kills it with SIGKILL after a random delay; the
// file must then parse, and every key must hold the value of one round: the last
// finished one (old) or the one under way (new). GEARSIEGE_CRASH_ROUNDS sets the
// number of kills (a few here; the robustness run uses 200).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "support/temp_folder.hpp"

namespace {

using engine::PreferenceStore;
constexpr int kKeys = 8;

std::string ValueOf(long round, int key) {
  // Lengths vary from round to round, so the file grows and shrinks.
  char head[48];
  const int n = std::snprintf(head, sizeof head, "%ld:%d:", round, key);
  std::string value(head, static_cast<size_t>(n));
  value.append(static_cast<size_t>(round % 97), 'x');
  return value;
}

std::string KeyName(int key) {
  char name[16];
  return std::string(name, static_cast<size_t>(std::snprintf(name, sizeof name, "k%d", key)));
}

long RoundOf(const std::string& value) { return std::stol(value.substr(0, value.find(':'))); }

void Tell(int fd, char what, long round) {
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%c %ld\n", what, round);
  if (::write(fd, line, static_cast<size_t>(n)) != n) _exit(3);
}

[[noreturn]] void WriteForever(const std::filesystem::path& folder, int fd) {
  engine::Log::SetDefaultSinkEnabled(false);
  auto store = PreferenceStore::Open(folder);
  const auto first = store->GetString("k0");
  long round = first ? RoundOf(*first) : 0;
  Tell(fd, 's', round);
  while (true) {
    ++round;
    for (int k = 0; k < kKeys; ++k) store->SetString(KeyName(k), ValueOf(round, k));
    Tell(fd, 'a', round);
    if (!store->Flush()) _exit(4);
    Tell(fd, 'd', round);
  }
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::string ReadRest(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  return text;
}

TEST(PreferenceCrashTest, AWriterKilledAtRandomLeavesEveryKeyWithItsOldOrNewValue) {
  const char* setting = std::getenv("GEARSIEGE_CRASH_ROUNDS");
  const int rounds = setting ? std::atoi(setting) : 12;
  testing_support::TempFolder folder;
  std::mt19937 random(20261223u);
  std::uniform_int_distribution<int> delayMicros(0, 15000);
  int cutMidWrite = 0;
  int cutMidWriteNewValue = 0;
  long finished = 0;

  for (int kill = 0; kill < rounds; ++kill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      WriteForever(folder.Path(), pipeFds[1]);
    }
    ::close(pipeFds[1]);
    const std::string start = ReadLine(pipeFds[0]);  // the child has read the file
    ::usleep(static_cast<useconds_t>(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, status " << status;

    std::istringstream lines(ReadRest(pipeFds[0]));
    ::close(pipeFds[0]);
    ASSERT_EQ(start.rfind("s ", 0), 0u) << start;
    long lastDone = std::stol(start.substr(2));
    ASSERT_EQ(lastDone, finished) << "the child did not read back the last finished round";
    long lastAttempt = lastDone;
    char what;
    long round;
    while (lines >> what >> round) (what == 'a' ? lastAttempt : lastDone) = round;

    std::unique_ptr<PreferenceStore> file;
    ASSERT_NO_THROW(file = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict))
        << "kill " << kill << " left a file that does not parse";
    long found = -1;
    if (file->Keys().empty()) {
      ASSERT_EQ(lastDone, 0) << "kill " << kill << ": a finished write is gone";
      found = 0;
    }
    for (int k = 0; k < kKeys && found != 0; ++k) {
      const auto value = file->GetString(KeyName(k));
      ASSERT_TRUE(value) << "kill " << kill << ": key k" << k << " is missing";
      const long r = RoundOf(*value);
      ASSERT_TRUE(r == lastDone || r == lastAttempt)
          << "kill " << kill << ": k" << k << " holds round " << r << ", not " << lastDone << " or "
          << lastAttempt;
      ASSERT_EQ(*value, ValueOf(r, k));
      if (found < 0) found = r;
      ASSERT_EQ(r, found) << "kill " << kill << ": keys from two different writes";
    }
    if (lastAttempt != lastDone) {
      ++cutMidWrite;
      if (found == lastAttempt) ++cutMidWriteNewValue;
    }
    finished = found;
  }
  std::printf("[ crash ] %d kills, %d inside a write (%d of those already had the new file), "
              "%ld rounds written in all\n",
              rounds, cutMidWrite, cutMidWriteNewValue, finished);
}

}  // namespace
