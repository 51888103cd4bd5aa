// The save tool, run as the game executable: `gearsiege save --data-dir DIR ...`.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace {

using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

Outcome RunGame(std::vector<std::string> args) {
  args.insert(args.begin(), GEARSIEGE_EXECUTABLE);
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome o;
  o.out = Drain(out[0]);  // small outputs: one pipe after the other is enough
  o.err = Drain(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

class SaveCommandTest : public ::testing::Test {
 protected:
  Outcome Save(std::vector<std::string> command) {
    command.insert(command.begin(), {"save", "--data-dir", folder_.Path().string()});
    return RunGame(command);
  }
  std::string File() { return ReadText(folder_ / "preferences.json"); }

  TempFolder folder_;
};

TEST_F(SaveCommandTest, SetGetListAndDeleteSpeakTheGamesFormat) {
  EXPECT_EQ(Save({"set", "Coin", "100"}).code, 0);
  EXPECT_EQ(Save({"set", "SoundOn", "true"}).code, 0);
  EXPECT_EQ(Save({"set", "Name", "\"Zoë\""}).code, 0);
  EXPECT_EQ(Save({"set", "Offset", "-5"}).code, 0);

  struct Case {
    std::vector<std::string> command;
    std::string out;
  };
  const std::string defaultCoin =
#if GEARSIEGE_SAVE_PASS_PHRASE_IS_DEFAULT
      "UXzBiciAZU8=\n";
#else
      "";
#endif
  const Case cases[] = {
      {{"get", "Coin"}, "100\n"},
      {{"get", "SoundOn"}, "true\n"},
      {{"get", "Name"}, "\"Zoë\"\n"},
      {{"get", "Offset"}, "-5\n"},
      {{"list"}, "Coin: 100\nName: \"Zoë\"\nOffset: -5\nSoundOn: true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0]);
    const Outcome o = Save(c.command);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  const Outcome raw = Save({"get", "--raw", "Coin"});
  EXPECT_EQ(raw.out.size(), 13u);
  if (!defaultCoin.empty()) {
    EXPECT_EQ(raw.out, defaultCoin);
  }

  EXPECT_EQ(Save({"delete", "Offset"}).code, 0);
  EXPECT_EQ(Save({"list"}).out, "Coin: 100\nName: \"Zoë\"\nSoundOn: true\n");
  // The top-level option serves when `save` has none of its own.
  EXPECT_EQ(RunGame({"--data-dir", folder_.Path().string(), "save", "get", "Coin"}).out, "100\n");
}

TEST_F(SaveCommandTest, ARawValueIsStoredAsItIsAndListedAsDamagedWithTheReason) {
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "--raw", "Gem", "abc"}).code, 0);
  EXPECT_EQ(Save({"get", "--raw", "Gem"}).out, "abc\n");
  const Outcome list = Save({"list"});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out.substr(0, 10), "Coin: 100\n");
  EXPECT_TRUE(list.out.find("Gem: damaged (stored text is not Base64") != std::string::npos) << list.out;
}

TEST_F(SaveCommandTest, FailuresExitWithTwoSayWhyAndChangeNothing) {
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "--raw", "Gem", "abc"}).code, 0);
  const std::string before = File();
  struct Case {
    std::vector<std::string> command;
    std::string message;
  };
  const Case cases[] = {
      {{"get", "Missing"}, "no saved value under \"Missing\""},
      {{"get", "--raw", "Missing"}, "no saved value under \"Missing\""},
      {{"delete", "Missing"}, "no saved value under \"Missing\""},
      {{"get", "Gem"}, "the value under \"Gem\" is damaged: stored text is not Base64"},
      {{"set", "Coin", "lots"}, "VALUE must be JSON text"},
      {{"set", "--raw", "Coin", "\xff"}, "not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = Save(c.command);
    EXPECT_EQ(o.code, 2);
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_TRUE(o.err.find(c.message) != std::string::npos) << o.err;
    EXPECT_EQ(File(), before);
  }
}

TEST_F(SaveCommandTest, ADamagedFileIsReportedAndLeftWhereItIs) {
  WriteText(folder_ / "preferences.json", "{\"Coin\": ");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, {"get", "Coin"}, {"set", "Coin", "1"}, {"delete", "Coin"}}) {
    const Outcome o = Save(command);
    EXPECT_EQ(o.code, 2) << command[0];
    EXPECT_TRUE(o.err.find("is damaged: not JSON") != std::string::npos) << o.err;
  }
  EXPECT_EQ(File(), "{\"Coin\": ");
  EXPECT_EQ(RunGame({"save", "--data-dir", "", "list"}).code, 2) << "an empty folder option is refused";
  const Outcome unwritable =
      RunGame({"save", "--data-dir", (folder_ / "preferences.json" / "sub").string(), "set", "Coin", "1"});
  EXPECT_EQ(unwritable.code, 2);
  EXPECT_TRUE(unwritable.err.find("preferences.json/sub/preferences.json: Not a directory") !=
              std::string::npos)
      << unwritable.err;
}

}  // namespace
