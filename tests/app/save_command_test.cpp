// The save tool, run as the game executable: `gearsiege save --data-dir DIR ...`.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Quenvale::Helpers::EncryptHelper;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// The code stays -1 when the pipes could not be made or the child was ended by a signal, so such a
// run cannot pass for an exit with 0 or 2.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Reads until end of file or an error, then closes the descriptor. End of file comes only once
// every copy of the pipe's write end is closed, the caller's own included.
std::string Drain(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

// Runs the game executable; `environment` entries ("NAME=value") are added to ours.
Outcome RunGame(std::vector<std::string> args, std::vector<std::string> environment = {}) {
  // The path becomes argv[0] and is also what execve runs.
  args.insert(args.begin(), GEARSIEGE_EXECUTABLE);
  // Our own variables go after the added ones, so for a name present twice the added entry stands
  // first, where a search from the front finds it.
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  int out[2];
  int err[2];
  // Gives back the default Outcome, whose code of -1 fails the caller's check.
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Descriptors 1 and 2 are copies by now, so the four originals can go. Left open, they would
    // be inherited by the game executable.
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    // The pointers refer into args and environment, which stay alive until execve replaces the
    // process. Both arrays must end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and the flushing of stdio
    // buffers, which would otherwise run a second time in this copy of the test process.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed by now, so each Drain ends once the child has closed its
  // own. The reading comes before waitpid because a child stuck on a full pipe would never exit.
  Outcome o;
  o.out = Drain(out[0]);  // small outputs: one pipe after the other is enough
  o.err = Drain(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // WEXITSTATUS means something only after a normal exit.
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Each test gets a new fixture object and with it an empty data folder, so saves made in one test
// are not seen in another.
class SaveCommandTest : public ::testing::Test {
 protected:
  // Puts the tool's name and the folder in front: {"get", "Coin"} runs as `save --data-dir DIR get
  // Coin`.
  Outcome Save(std::vector<std::string> command, std::vector<std::string> environment = {}) {
    command.insert(command.begin(), {"save", "--data-dir", folder_.Path().string()});
    return RunGame(command, std::move(environment));
  }
  // The stored text as it is, for checking that a failed command changed nothing.
  std::string File() { return ReadText(folder_ / "preferences.json"); }

  TempFolder folder_;
};

TEST_F(SaveCommandTest, SetGetListAndDeleteSpeakTheGamesFormat) {
  // The four values are a number, a boolean, a string outside ASCII and a negative number; -5 has
  // to be taken as the VALUE and not as an option.
  EXPECT_EQ(Save({"set", "Coin", "100"}).code, 0);
  EXPECT_EQ(Save({"set", "SoundOn", "true"}).code, 0);
  EXPECT_EQ(Save({"set", "Name", "\"Zoë\""}).code, 0);
  EXPECT_EQ(Save({"set", "Offset", "-5"}).code, 0);

  struct Case {
    std::vector<std::string> command;
    std::string out;
  };
  // The exact stored text depends on the pass phrase the build uses. With another one this stays
  // empty and only the length is checked below.
  const std::string defaultCoin =
#if GEARSIEGE_SAVE_PASS_PHRASE_IS_DEFAULT
      "UXzBiciAZU8=\n";
#else
      "";
#endif
  // The list comes out in key order, not in the order the values were set.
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
  // Twelve characters of Base64 and the newline, whatever the pass phrase.
  EXPECT_EQ(raw.out.size(), 13u);
  if (!defaultCoin.empty()) {
    EXPECT_EQ(raw.out, defaultCoin);
  }

  EXPECT_EQ(Save({"delete", "Offset"}).code, 0);
  EXPECT_EQ(Save({"list"}).out, "Coin: 100\nName: \"Zoë\"\nSoundOn: true\n");
  // The top-level option serves when `save` has none of its own.
  EXPECT_EQ(RunGame({"--data-dir", folder_.Path().string(), "save", "get", "Coin"}).out, "100\n");
}

// Shows that --raw skips the encryption in both directions, and that one unreadable value does not
// stop the list, which still exits with 0.
TEST_F(SaveCommandTest, ARawValueIsStoredAsItIsAndListedAsDamagedWithTheReason) {
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "--raw", "Gem", "abc"}).code, 0);
  EXPECT_EQ(Save({"get", "--raw", "Gem"}).out, "abc\n");
  const Outcome list = Save({"list"});
  EXPECT_EQ(list.code, 0);
  // "Coin: 100" and its newline are 10 characters, so the good value is printed in full ahead of
  // the damaged one.
  EXPECT_EQ(list.out.substr(0, 10), "Coin: 100\n");
  EXPECT_TRUE(list.out.find("Gem: damaged (stored text is not Base64") != std::string::npos) << list.out;
}

TEST_F(SaveCommandTest, FailuresExitWithTwoSayWhyAndChangeNothing) {
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "--raw", "Gem", "abc"}).code, 0);
  // Holds one good and one damaged value. Because each case must leave the file equal to this
  // text, all of them can run on the same folder.
  const std::string before = File();
  struct Case {
    std::vector<std::string> command;
    std::string message;
  };
  // Bytes that are not UTF-8 come back in messages as the replacement character, EF BF BD. The
  // nested VALUE is 100 levels deep, past the limit of 64.
  const Case cases[] = {
      {{"get", "Missing"}, "no saved value under \"Missing\""},
      {{"get", "--raw", "Missing"}, "no saved value under \"Missing\""},
      {{"delete", "Missing"}, "no saved value under \"Missing\""},
      {{"get", "Gem"}, "the value under \"Gem\" is damaged: stored text is not Base64"},
      {{"set", "Coin", "lots"}, "VALUE must be JSON text"},
      {{"set", "--raw", "Coin", "\xff"}, "not UTF-8"},
      // Keys and values that are not UTF-8 are a message, not an abort.
      {{"get", "\xff"}, "no saved value under \"\xef\xbf\xbd\""},
      {{"delete", "Co\xffin"}, "no saved value under \"Co\xef\xbf\xbdin\""},
      {{"set", "\xff", "1"}, "not UTF-8"},
      {{"set", "Coin", "\"\xff\""}, "VALUE must be JSON text"},
      {{"set", "Coin", std::string(100, '[') + std::string(100, ']')}, "VALUE is nested deeper than 64 levels"},
      // A mistyped command fails like any other.
      {{"get"}, "KEY is required"},
      {{"set", "Coin"}, "VALUE is required"},
      {{"remove", "Coin"}, "A subcommand is required"},
      {{"list", "--all"}, "The following argument was not expected: --all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = Save(c.command);
    EXPECT_EQ(o.code, 2);
    // Errors go to the error stream only, so a script reading the output never takes a message for
    // a value.
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_TRUE(o.err.find(c.message) != std::string::npos) << o.err;
    EXPECT_EQ(File(), before);
  }
}

TEST_F(SaveCommandTest, ADamagedFileIsReportedAndLeftWhereItIs) {
  // The text breaks off after the colon. Even set must refuse it, since writing a new file would
  // lose what is still there.
  WriteText(folder_ / "preferences.json", "{\"Coin\": ");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, {"get", "Coin"}, {"set", "Coin", "1"}, {"delete", "Coin"}}) {
    const Outcome o = Save(command);
    EXPECT_EQ(o.code, 2) << command[0];
    EXPECT_TRUE(o.err.find("is damaged: not JSON") != std::string::npos) << o.err;
  }
  EXPECT_EQ(File(), "{\"Coin\": ");
  EXPECT_EQ(RunGame({"save", "--data-dir", "", "list"}).code, 2) << "an empty folder option is refused";
  // The folder asked for lies below a regular file, so it cannot be created and the system's own
  // reason has to reach the message.
  const Outcome unwritable =
      RunGame({"save", "--data-dir", (folder_ / "preferences.json" / "sub").string(), "set", "Coin", "1"});
  EXPECT_EQ(unwritable.code, 2);
  EXPECT_TRUE(unwritable.err.find("preferences.json/sub/preferences.json: Not a directory") !=
              std::string::npos)
      << unwritable.err;
}

TEST_F(SaveCommandTest, ADeepStoredValueOrACipherTheLibraryRefusesIsAMessageAndExitTwo) {
  // Encrypted here with the game's own helper, so Deep decrypts properly and only the text inside
  // is bad. The file is written directly because set refuses such nesting.
  engine::PreferenceValues values;
  values["Coin"] = EncryptHelper::SetEncrypt("100");
  // Deep enough to overflow the stack of anything that walks it level by level.
  values["Deep"] = EncryptHelper::SetEncrypt(std::string(200000, '[') + std::string(200000, ']'));
  WriteText(folder_ / "preferences.json", engine::FormatPreferencesText(values));
  const std::string before = File();

  const Outcome get = Save({"get", "Deep"});
  EXPECT_EQ(get.code, 2);
  EXPECT_NE(get.err.find("the value under \"Deep\" is damaged: stored value is damaged: nested deeper than"),
            std::string::npos)
      << get.err;
  // As with any damaged value, list reports it in its place and exits with 0, while get exits with
  // 2.
  const Outcome list = Save({"list"});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("Deep: damaged (stored value is damaged: nested deeper than"), std::string::npos)
      << list.out;

  // A crypto library that offers no algorithm at all: only its empty provider.
  const fs::path config = folder_ / "no-algorithms.cnf";
  // Once a configuration activates a provider, OpenSSL no longer loads its default one by itself,
  // and the null provider has no ciphers to offer.
  WriteText(config,
            "openssl_conf = init\n[init]\nproviders = providers\n[providers]\nnull = null\n"
            "[null]\nactivate = 1\n");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"set", "Coin", "5"}, {"get", "Coin"}, {"list"}}) {
    SCOPED_TRACE(command[0]);
    const Outcome o = Save(command, {"OPENSSL_CONF=" + config.string()});
    // Here list fails too: without a cipher no value can be read, which is not the same as one
    // damaged value.
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("gearsiege save: saved-value cipher: "), std::string::npos) << o.err;
  }
  EXPECT_EQ(File(), before);
}

// Each kind of file that is not a preferences file: the tool says so and exits 2
// leaving it as it is; the game sets it aside, says so once, and starts empty.
TEST_F(SaveCommandTest, EveryKindOfBadFileIsReportedLeftAloneByTheToolAndSetAsideByTheGame) {
  struct Case {
    const char* kind;
    // Creates the bad file at the given path. An ASSERT inside it leaves only the lambda.
    std::function<void(const fs::path&)> make;
    // The part shared by the tool's message and the game's warning, which word the rest
    // differently.
    std::string reason;
  };
  // The text with the NUL is given its length of 37, or it would end at the NUL: 24 characters of
  // the first object, the NUL at offset 24, then 12 of the second.
  const Case cases[] = {
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is a FIFO"},
      {"link to an endless device",
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, "it is a character device"},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }, "it is a folder"},
      {"over 1 MiB",
       [](const fs::path& file) {
         WriteText(file, "{}");
         fs::resize_file(file, (1u << 20) + 1);  // sparse: costs no disk
       },
       "larger than 1 MiB"},
      {"NUL after the text",
       [](const fs::path& file) { WriteText(file, std::string("{\"Coin\": \"UXzBiciAZU8=\"}\0{\"Gem\": \"x\"}", 37)); },
       "a NUL byte at offset 24"},
      {"repeated key",
       [](const fs::path& file) { WriteText(file, R"({"Coin": "UXzBiciAZU8=", "Coin": "abc"})"); },
       "the key \"Coin\" appears twice"},
      {"deep value",
       [](const fs::path& file) {
         // Valid JSON, 100000 arrays deep. It has to end in a message about the value's type and
         // not in a stack overflow.
         std::string text = "{\"Coin\": ";
         text.append(100000, '[').append(100000, ']').append("}");
         WriteText(file, text);
       },
       "the value of \"Coin\" is not a string"},
  };
  // Sums up a file as its type, a link's target and, for a regular file, its size and first 64
  // bytes. It uses symlink_status and opens regular files only, because reading the FIFO would
  // block and following the link would reach the endless device.
  auto describe = [](const fs::path& file) {
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    std::string text = std::to_string(static_cast<int>(status.type()));
    if (fs::is_symlink(status)) text.append(" -> ").append(fs::read_symlink(file).string());
    if (fs::is_regular_file(status)) {
      char head[64] = {};
      std::ifstream(file, std::ios::binary).read(head, sizeof head);
      text.append(" ").append(std::to_string(fs::file_size(file))).append(" ").append(head, sizeof head);
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A folder for each case, since the game's part below moves the bad file away and writes a new
    // one.
    TempFolder folder;
    const fs::path file = folder / "preferences.json";
    c.make(file);
    const std::string before = describe(file);
    // One command that only reads and one that would write; neither may touch the file.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"list"}, {"set", "Coin", "1"}}) {
      std::vector<std::string> full{"save", "--data-dir", folder.Path().string()};
      full.insert(full.end(), command.begin(), command.end());
      const Outcome o = RunGame(full);
      EXPECT_EQ(o.code, 2) << command[0];
      EXPECT_NE(o.err.find(file.string() + " is damaged: " + c.reason), std::string::npos) << o.err;
      EXPECT_EQ(describe(file), before);
    }

    // Set up before the store is opened, because the warning is logged while opening.
    engine::LogCapture log;
    const auto game = engine::PreferenceStore::Open(folder.Path());
    EXPECT_TRUE(game->Keys().empty());
    EXPECT_TRUE(game->IsFileBacked());
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("is damaged (" + c.reason + "); set aside as")) << log.Texts()[0];
    // With the bad file out of the way, its path is free again. The check after the flush does not
    // follow links, so a file written through the old link to the device would not pass.
    game->SetString("Coin", "new");
    EXPECT_TRUE(game->Flush());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  }
}

TEST_F(SaveCommandTest, AFailedRenameIsReportedOnceAndLeavesTheFileAsItWas) {
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "Gem", "350"}).code, 0);
  const std::string before = File();
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The added settings go to the child only. Options already in ASAN_OPTIONS are kept, with the
  // new one joined on by a colon.
  const std::vector<std::string> failingDisk = {
      std::string("LD_PRELOAD=") + FAILING_RENAME_LIBRARY,
      "GEARSIEGE_TEST_FAILING_RENAME=preferences.json",
      // The sanitizer runtime wants to be loaded first; here it is second on purpose.
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
  };
  // The three kinds of change: a new value for an existing key, a new key, and a removed one.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"set", "Coin", "200"}, {"set", "Level", "3"}, {"delete", "Gem"}}) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    const Outcome o = Save(command, failingDisk);
    EXPECT_EQ(o.code, 2);
    // Compares the whole error text, so a second report of the same failure would fail the test.
    EXPECT_EQ(o.err, "gearsiege save: cannot write " + (folder_ / "preferences.json").string() +
                         ": rename: Input/output error\n");
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_EQ(File(), before);
    // A temporary file left behind by the failed write would show up here. The names are sorted
    // because a directory is listed in no fixed order.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"preferences.json", "preferences.json.lock"}));
  }
  EXPECT_EQ(Save({"list"}).out, "Coin: 100\nGem: 350\n");
}

// The game reads its saves once and keeps them in memory; a change made with the
// tool while it runs stays through the game's next saves, except where the game
// changes the same key itself.
TEST_F(SaveCommandTest, TheRunningGameKeepsWhatTheToolSetMeanwhile) {
  using Quenvale::Enums::SaveLoadType;
  using Quenvale::Managers::SaveLoadManager;
  ASSERT_EQ(Save({"set", "Coin", "100"}).code, 0);
  ASSERT_EQ(Save({"set", "Gem", "350"}).code, 0);
  engine::Engine game(1);
  game.SetPreferences(engine::PreferenceStore::Open(folder_.Path()));
  SaveLoadManager* saves = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  // From here on the game holds Coin 100 and Gem 350 in memory, whatever the tool does to the
  // file.
  ASSERT_EQ(saves->LoadDataProcess<int>("Coin"), 100);

  ASSERT_EQ(Save({"set", "LevelIndex", "5"}).code, 0);
  ASSERT_EQ(Save({"set", "Gem", "999"}).code, 0);
  ASSERT_EQ(Save({"set", "Coin", "1"}).code, 0);
  saves->SaveDataProcess("Coin", 150);  // the player earns coins
  game.Step(1.0 / 60);
  // Coin is 150 because the game changed that key itself, over the tool's 1. Gem and LevelIndex
  // keep the tool's values, although the game's memory still has Gem at 350.
  EXPECT_EQ(Save({"list"}).out, "Coin: 150\nGem: 999\nLevelIndex: 5\n");

  // A key the tool deletes must stay deleted when the game next saves a different key.
  ASSERT_EQ(Save({"delete", "LevelIndex"}).code, 0);
  saves->SaveDataProcess("SoundOn", false);
  game.Step(1.0 / 60);
  EXPECT_EQ(Save({"list"}).out, "Coin: 150\nGem: 999\nSoundOn: false\n");
  EXPECT_EQ(saves->LoadDataProcess<int>("Gem"), 350) << "the game's memory is its own";
}

}  // namespace
