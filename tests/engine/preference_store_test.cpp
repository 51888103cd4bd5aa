// The preference store: file format, reloads, damaged and leftover files,
// unusable folders, and when changes reach the disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "support/as_other_user.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// The files of a folder but the store's lock file, which stays once made.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator yields entries in no set order, so the names are sorted before they are returned.
  // Without that, a comparison with a literal list could fail by chance once a folder holds two
  // files.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != PreferenceStore::kLockFileName) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The store is reloaded from disk after its destructor has run. There is no Flush call here, so
// what the second store finds was written by closing the first.
TEST(PreferenceStoreTest, ValuesSurviveAReloadAndDeletesToo) {
  TempFolder folder;
  {
    auto store = PreferenceStore::Open(folder.Path());
    store->SetString("Coin", "UXzBiciAZU8=");
    store->SetString("Zoë", "ünïcode \"quoted\"\n");
    store->SetString("Gone", "x");
    store->DeleteKey("Gone");
    // Deleting a key that does not exist must pass quietly.
    store->DeleteKey("never there");
    // Still unsaved at this point, which shows that neither SetString nor DeleteKey wrote the file
    // on its own.
    EXPECT_TRUE(store->HasUnsavedChanges());
  }  // closing writes what is pending
  auto reopened = PreferenceStore::Open(folder.Path());
  EXPECT_EQ(reopened->GetString("Coin"), "UXzBiciAZU8=");
  EXPECT_EQ(reopened->GetString("Zoë"), "ünïcode \"quoted\"\n");
  EXPECT_FALSE(reopened->HasKey("Gone"));
  EXPECT_EQ(reopened->GetString("Gone"), std::nullopt);
  // Keys come back sorted, whatever the order of the sets, so the list can be compared as a whole.
  EXPECT_EQ(reopened->Keys(), (std::vector<std::string>{"Coin", "Zoë"}));
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
}

// Both the key and the value are checked, and the check comes before the stored value is replaced,
// so a refused set leaves the old one readable.
TEST(PreferenceStoreTest, RefusesTextThatIsNotUtf8AndKeepsTheOldValue) {
  PreferenceStore store;
  store.SetString("k", "old");
  // 0xff and 0xfe occur in no valid UTF-8 text. The throw must leave "old" in place, as the last
  // check confirms.
  EXPECT_THROW(store.SetString("k", std::string("\xff\xfe", 2)), std::invalid_argument);
  // 0xc0 0xaf is an overlong encoding of "/", which UTF-8 forbids. A check that looked at lead and
  // continuation bytes alone would let it through.
  EXPECT_THROW(store.SetString(std::string("\xc0\xaf"), "v"), std::invalid_argument);
  EXPECT_EQ(store.GetString("k"), "old");
}

TEST(PreferenceStoreTest, ALeftoverTemporaryFileIsIgnoredAndCleanedUp) {
  TempFolder folder;
  WriteText(folder / "preferences.json", R"({"Coin": "old"})");
  // The leftover is cut off in mid-string, so a store that took it for the real file could not
  // return "old".
  WriteText(folder / "preferences.json.tmp-Ab12Cd", R"({"Coin": "half-writ)");
  auto store = PreferenceStore::Open(folder.Path());
  EXPECT_EQ(store->GetString("Coin"), "old");
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
}

// Each text goes through the same steps: a lenient open moves the file aside with its bytes
// intact, logs one warning, and carries on file-backed with no keys. The next flush then creates a
// new preferences.json.
TEST(PreferenceStoreTest, ADamagedFileIsSetAsideReportedAndTheStoreStartsEmpty) {
  const std::string damaged[] = {
      "\x01garbage\xff",          // not text at all
      R"({"Coin": "UXzBic)",      // cut off in the middle of a write
      R"(["Coin", "UXzBiciAZU8="])",  // JSON, but not an object
      R"({"Coin": 100})",         // a value that is not a string
      R"({"Coin": "x", "n": [8e988]})",  // a number too large to read
      "",                         // empty
      [] {  // more keys than a game's settings can ever be
        std::string many = "{";
        // The loop runs to kMaxKeys inclusive, so it makes one key more than the limit. The comma
        // goes before each key but the first: {"k0":"","k1":"" and so on.
        for (size_t i = 0; i <= PreferenceStore::kMaxKeys; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"\"";
        return many + "}";
      }(),
      "{\"Coin\": \"" + std::string(PreferenceStore::kMaxFileSize, 'x') + "\"}",  // over 1 MiB
  };
  for (const std::string& text : damaged) {
    // The trace is cut to 80 characters because the last two texts are very long.
    SCOPED_TRACE(text.substr(0, 80));
    // A new folder for each text, so that a file set aside in one round does not count in the
    // next.
    TempFolder folder;
    WriteText(folder / "preferences.json", text);
    engine::LogCapture log;
    auto store = PreferenceStore::Open(folder.Path());
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(store->IsFileBacked());

    const std::vector<std::string> files = FilesIn(folder.Path());
    // The one file is the renamed original. Opening does not create an empty preferences.json in
    // its place. This is an ASSERT because files[0] is read next.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("preferences.json.damaged-")) << files[0];
    // The set-aside copy must match byte for byte, so that a user can still recover something from
    // it.
    EXPECT_EQ(ReadText(folder / files[0]), text);
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("is damaged")) << log.Texts()[0];
    EXPECT_TRUE(log.Contains("set aside as " + (folder / files[0]).string())) << log.Texts()[0];

    store->SetString("Coin", "new");  // the store goes on with a fresh file
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(PreferenceStore::Open(folder.Path())->GetString("Coin"), "new");
  }
}

TEST(PreferenceStoreTest, StrictModeReportsADamagedFileAndChangesNothing) {
  TempFolder folder;
  WriteText(folder / "preferences.json", "{oops");
  // Where a lenient open would rename the file and start empty, a strict one throws and leaves the
  // folder as it was.
  EXPECT_THROW(PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict),
               engine::PreferencesFileError);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
  // Nor does it make a folder just to look into it.
  auto missing = PreferenceStore::Open(folder / "absent", PreferenceStore::OpenMode::Strict);
  // A missing folder is not an error even in strict mode: it reads as a store without keys.
  EXPECT_TRUE(missing->Keys().empty());
  EXPECT_FALSE(fs::exists(folder / "absent"));
}

// A path below a plain file cannot be created whatever the user's rights, so this failure also
// happens when the tests run as root.
TEST(PreferenceStoreTest, AFolderThatCannotBeMadeIsReportedOnceAndTheStoreRunsInMemory) {
  TempFolder folder;
  WriteText(folder / "plain-file", "");  // a file where the data folder's parent should be
  engine::LogCapture log;
  auto store = PreferenceStore::Open(folder / "plain-file" / "gearsiege");
  EXPECT_FALSE(store->IsFileBacked());
  for (int i = 0; i < 3; ++i) {
    store->SetString("Coin", std::to_string(i));
    // In memory there is nothing to write, so Flush reports success. A caller that loops until
    // Flush succeeds therefore still ends.
    EXPECT_TRUE(store->Flush());
  }
  EXPECT_EQ(store->GetString("Coin"), "2");
  // One warning for the open and three flushes together: the message comes from the switch to
  // memory, not from each save.
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("cannot be created")) << log.Texts()[0];
  EXPECT_TRUE(log.Contains("kept in memory only"));
}

// A read-only folder differs from one that cannot be made: its saved values are still loaded, and
// later changes stay in memory.
TEST(PreferenceStoreTest, AFolderThatCannotBeWrittenIsStillReadAndTheGameGoesOnInMemory) {
  TempFolder folder;
  // Another user needs to pass through the outer folder to reach "data".
  fs::permissions(folder.Path(), fs::perms(0755));
  fs::create_directories(folder / "data");
  const std::string saved = R"({"LevelIndex": "level four", "Coin": "coins"})";
  WriteText(folder / "data" / "preferences.json", saved);
  fs::permissions(folder / "data", fs::perms(0555));
  // Root ignores permission bits, so the check has to run as another user. The lambda reports by
  // its return value: an empty string when everything held, otherwise the first thing that went
  // wrong.
  const std::string found = testing_support::AsOtherUser([&]() -> std::string {
    engine::LogCapture log;
    auto store = PreferenceStore::Open(folder / "data");
    if (store->GetString("LevelIndex") != "level four") return "the saved level was not read";
    if (store->IsFileBacked()) return "the store still writes to the folder";
    store->SetString("LevelIndex", "level five");
    if (!store->Flush()) return "a flush in memory failed";
    if (store->GetString("LevelIndex") != "level five") return "the change was not kept in memory";
    // The store is closed before the warnings are counted, so a second message from its destructor
    // would show up too.
    store.reset();
    if (log.Count(engine::LogLevel::Warning) != 1) return std::to_string(log.Count(engine::LogLevel::Warning)) + " warnings";
    if (!log.Contains("cannot be written") || !log.Contains("kept in memory only")) return log.Texts()[0];
    return "";
  });
  EXPECT_EQ(found, "");
  EXPECT_EQ(ReadText(folder / "data" / "preferences.json"), saved);
  // Files can be removed from a folder only with write permission on it, so that is restored
  // before the temporary folder goes out of scope.
  fs::permissions(folder / "data", fs::perms(0755));
}

// When the data folder itself is lost, the store gives up on the disk for good: the flush that
// finds out returns false, and the store is in memory from then on.
TEST(PreferenceStoreTest, AFailedWriteIsReportedOnceLeavesTheOldFileAndGoesOnInMemory) {
  TempFolder folder;
  auto store = PreferenceStore::Open(folder / "data");
  store->SetString("Coin", "old");
  ASSERT_TRUE(store->Flush());
  // The folder vanishes and a file takes its place: no write can succeed now.
  fs::rename(folder / "data", folder / "moved");
  WriteText(folder / "data", "");
  engine::LogCapture log;
  store->SetString("Coin", "new");
  EXPECT_FALSE(store->Flush());
  store->SetString("Coin", "newer");
  // This succeeds because the store no longer tries the disk, not because the folder came back.
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(store->GetString("Coin"), "newer");
  EXPECT_FALSE(store->IsFileBacked());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("cannot be written"));
  // The folder was moved with its file inside, so the old value can still be checked there.
  EXPECT_EQ(PreferenceStore::Open(folder / "moved")->GetString("Coin"), "old");
}

// A flush applies the store's own changed keys to what the file holds at that moment, instead of
// writing out its whole memory. Here the tool leaves Coin=5000, Gem=2, Added; the game then adds
// Gem=3 and Level=4, so the file ends with Added, Coin=5000, Gem=3, Level=4. Tutorial stays
// deleted although the game had loaded it.
TEST(PreferenceStoreTest, AWriteKeepsOtherWritersKeysAndOverwritesOnlyItsOwnChanges) {
  TempFolder folder;
  WriteText(folder / "preferences.json", R"({"Coin": "1", "Gem": "2", "Tutorial": "no"})");
  auto game = PreferenceStore::Open(folder.Path());  // reads once, keeps its values in memory
  {
    auto tool = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict);
    tool->SetString("Coin", "5000");
    tool->SetString("Added", "by the tool");
    tool->DeleteKey("Tutorial");
    ASSERT_TRUE(tool->Flush());
  }
  game->SetString("Gem", "3");
  game->SetString("Level", "4");
  ASSERT_TRUE(game->Flush());
  // Merging changes the file, not the game's memory: a flush does not bring the tool's value into
  // a running game.
  EXPECT_EQ(game->GetString("Coin"), "1") << "the game's memory is its own";

  const auto onDisk = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict);
  EXPECT_EQ(onDisk->Keys(), (std::vector<std::string>{"Added", "Coin", "Gem", "Level"}));
  EXPECT_EQ(onDisk->GetString("Coin"), "5000");
  EXPECT_EQ(onDisk->GetString("Gem"), "3");

  game->SetString("Coin", "7");  // a key the game changes itself is the game's again
  // A delete counts as a change like a set, so the merge must remove Gem from the file rather than
  // keep it as another writer's key.
  game->DeleteKey("Gem");
  ASSERT_TRUE(game->Flush());
  const auto after = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict);
  EXPECT_EQ(after->Keys(), (std::vector<std::string>{"Added", "Coin", "Level"}));
  EXPECT_EQ(after->GetString("Coin"), "7");
}

// Opening takes the folder's lock before it sweeps temporary files and reads. Otherwise it could
// delete the file a live writer is about to rename, or read the value from before that rename.
TEST(PreferenceStoreTest, ASecondStartWaitsForAWriterAndLeavesItsTemporaryFileAlone) {
  TempFolder folder;
  WriteText(folder / "preferences.json", R"({"Coin": "old"})");
  // A writer mid-write: it holds the folder's lock and has its temporary file out.
  const int lockFd = ::open((folder / PreferenceStore::kLockFileName).c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(lockFd, 0);
  // A flock lock belongs to the open file description, so this descriptor conflicts with the one
  // the store opens, even within one process.
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  WriteText(folder / "preferences.json.tmp-Wr1ter", R"({"Coin": "new"})");

  std::unique_ptr<PreferenceStore> second;
  std::thread starting([&] { second = PreferenceStore::Open(folder.Path()); });
  // Gives the thread time to reach the lock. If it is slower than that, the test still passes but
  // has not exercised the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The result is kept and checked after the join. A failing ASSERT here would return while the
  // thread is still joinable, and destroying such a thread ends the program.
  const int renamed = ::rename((folder / "preferences.json.tmp-Wr1ter").c_str(), (folder / "preferences.json").c_str());
  ::close(lockFd);  // the writer is done
  // The join must come before second is read, since the other thread assigns it.
  starting.join();
  EXPECT_EQ(renamed, 0) << "the start-up sweep took the writer's file";
  EXPECT_EQ(second->GetString("Coin"), "new");
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"preferences.json"});
}

// Opening a FIFO for reading or writing alone normally blocks until the other end is opened, so a
// plain open of the lock file could hang here with no second process.
TEST(PreferenceStoreTest, ALockFileThatIsAFifoStillLocksAndHangsNothing) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / PreferenceStore::kLockFileName).c_str(), 0644), 0);
  WriteText(folder / "preferences.json", R"({"Coin": "1"})");
  // Strict comes second, so "strict" on the final read shows that the later of the two flushes
  // reached the file.
  for (auto mode : {PreferenceStore::OpenMode::Lenient, PreferenceStore::OpenMode::Strict}) {
    auto store = PreferenceStore::Open(folder.Path(), mode);
    EXPECT_EQ(store->GetString("Coin"), "1");
    store->SetString("Gem", mode == PreferenceStore::OpenMode::Strict ? "strict" : "lenient");
    EXPECT_TRUE(store->Flush()) << store->LastWriteError();
  }
  EXPECT_EQ(PreferenceStore::Open(folder.Path())->GetString("Gem"), "strict");
}

// The file is replaced by way of a temporary one, so its mode, its owner and the link that leads
// to it have to be carried over on purpose.
TEST(PreferenceStoreTest, ARewriteKeepsTheFilesModeItsOwnerAndASymbolicLink) {
  TempFolder folder;
  fs::create_directories(folder / "synced");
  fs::create_directories(folder / "data");
  WriteText(folder / "synced" / "saves.json", R"({"Coin": "1"})");
  // A relative link target resolves from the folder that holds the link, here "data", not from the
  // current folder.
  fs::create_symlink("../synced/saves.json", folder / "data" / "preferences.json");
  // 0640 differs from the usual 0644, so a replacement created with default rights would be
  // noticed.
  ASSERT_EQ(::chmod((folder / "synced" / "saves.json").c_str(), 0640), 0);
  // Run as root on a user's folder: the user's files stay the user's.
  const bool root = ::geteuid() == 0;
  // Changing a file's owner to another user needs root, so the ownership part is skipped
  // otherwise.
  if (root) {
    ASSERT_EQ(::chown((folder / "synced" / "saves.json").c_str(), 4321, 4321), 0);
  }

  for (auto mode : {PreferenceStore::OpenMode::Strict, PreferenceStore::OpenMode::Lenient}) {
    auto store = PreferenceStore::Open(folder / "data", mode);
    store->SetString("Coin", mode == PreferenceStore::OpenMode::Strict ? "2" : "3");
    ASSERT_TRUE(store->Flush()) << store->LastWriteError();
  }
  // A rename onto the link's own path would have replaced the link with a regular file and cut it
  // off from "synced".
  EXPECT_TRUE(fs::is_symlink(folder / "data" / "preferences.json"));
  EXPECT_EQ(FilesIn(folder / "synced"), std::vector<std::string>{"saves.json"});
  EXPECT_EQ(PreferenceStore::Open(folder / "data")->GetString("Coin"), "3");
  struct stat info {};
  ASSERT_EQ(::stat((folder / "synced" / "saves.json").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4321u);
  }
}

// The data folder works but the link points into a folder that does not exist, so the store treats
// the failure as temporary: it stays file-backed and keeps its changes pending.
TEST(PreferenceStoreTest, APassingWriteFailureIsLoggedOnceAndTriedAgainAtTheNextChange) {
  TempFolder folder;
  fs::create_directories(folder / "data");
  // The saves live on a drive that is not there for a while.
  fs::create_symlink(folder / "drive" / "saves.json", folder / "data" / "preferences.json");
  engine::LogCapture log;
  auto store = PreferenceStore::Open(folder / "data");
  store->SetString("Coin", "1");
  EXPECT_FALSE(store->Flush());
  // After a failed try, Flush waits for another set. Otherwise a game that flushes every frame
  // would hit the missing drive every frame.
  EXPECT_FALSE(store->Flush()) << "no new change, no new try";
  store->SetString("Coin", "2");
  EXPECT_FALSE(store->Flush());
  EXPECT_TRUE(store->IsFileBacked());
  EXPECT_TRUE(store->HasUnsavedChanges());
  // Two real tries have failed by now, yet there is a single warning.
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("trying again at the next save")) << log.Texts()[0];

  fs::create_directories(folder / "drive");
  // Any new change starts a new try, and that try carries all pending keys: Coin, set while the
  // drive was away, is written along with Gem.
  store->SetString("Gem", "350");
  EXPECT_TRUE(store->Flush());
  EXPECT_FALSE(store->HasUnsavedChanges());
  const auto onDisk = PreferenceStore::Open(folder / "data", PreferenceStore::OpenMode::Strict);
  EXPECT_EQ(onDisk->GetString("Coin"), "2") << "changes made while failing are written too";
  EXPECT_EQ(onDisk->GetString("Gem"), "350");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);

  // The drive goes away again just before the game's last change, and is back as it closes.
  fs::rename(folder / "drive", folder / "away");
  store->SetString("Level", "3");
  EXPECT_FALSE(store->Flush());
  fs::rename(folder / "away", folder / "drive");
  // No key changed since the last failed flush, so a plain Flush would not try again here. Closing
  // does, because it is the last chance.
  store.reset();
  EXPECT_EQ(PreferenceStore::Open(folder / "data", PreferenceStore::OpenMode::Strict)->GetString("Level"), "3")
      << "the game tries once more as it closes";
}

// A held lock is handled differently from a failed write: the changes stay pending and each frame
// tries again without a new set.
TEST(PreferenceStoreTest, ALockHeldElsewhereKeepsTheGamesChangesPendingAndNoFrameWaits) {
  TempFolder folder;
  engine::Engine engine(1);
  engine.SetPreferences(PreferenceStore::Open(folder.Path()));
  // Another process (the save tool, hung) holds the folder's lock.
  const int lockFd = ::open((folder / PreferenceStore::kLockFileName).c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  engine::LogCapture log;
  engine.preferences().SetString("LevelIndex", "7");
  // The lock is held by this same thread, so a frame that waited for it without a limit would not
  // return.
  for (int frame = 0; frame < 5; ++frame) engine.Step(1.0 / 60);
  EXPECT_TRUE(engine.preferences().WaitingForLock());
  EXPECT_TRUE(engine.preferences().HasUnsavedChanges());
  EXPECT_FALSE(fs::exists(folder / "preferences.json"));
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1u) << "said once, not every frame";
  EXPECT_TRUE(log.Contains("Saves are waiting")) << log.Texts()[0];

  ::close(lockFd);  // the other process is done: the next frame writes, with no new change
  // One frame is enough: the store takes the free lock and writes the change that was still
  // pending.
  engine.Step(1.0 / 60);
  EXPECT_FALSE(engine.preferences().WaitingForLock());
  EXPECT_EQ(PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict)->GetString("LevelIndex"), "7");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);

  // Closing waits a few seconds for the lock; a lock that stays held costs the
  // last changes, and the log says so rather than nothing.
  auto closing = PreferenceStore::Open(folder.Path());
  // The closing store was opened before the lock is taken again, because opening waits for the
  // lock as well.
  const int heldAgain = ::open((folder / PreferenceStore::kLockFileName).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(heldAgain, LOCK_EX), 0);
  closing->SetString("LevelIndex", "8");
  // The destructor waits a limited time, then gives up, logs the loss and returns, so a hung
  // process cannot keep the game from closing.
  closing.reset();
  ::close(heldAgain);
  EXPECT_TRUE(log.Contains("changes since the last save are lost")) << log.Texts().back();
}

// The limit that makes a file count as damaged on reading is also applied on writing, so the store
// does not replace a good file with one it would refuse to open.
TEST(PreferenceStoreTest, AWriteThatWouldMakeAFileTooLargeToReadIsRefusedAndTheFileKept) {
  TempFolder folder;
  auto store = PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict);
  store->SetString("Coin", "1");
  ASSERT_TRUE(store->Flush());
  const std::string before = ReadText(folder / "preferences.json");
  // The value alone is exactly as long as the limit; its quotes, its key and the other entry push
  // the file over.
  store->SetString("Huge", std::string(PreferenceStore::kMaxFileSize, 'x'));
  EXPECT_FALSE(store->Flush());
  EXPECT_TRUE(store->LastWriteError().find("larger than 1 MiB") != std::string::npos) << store->LastWriteError();
  EXPECT_EQ(ReadText(folder / "preferences.json"), before);
}

// The listener hears successful sets, including repeated ones, but not deletes, refused values or
// sets made after its removal. Of the five calls here, two are recorded.
TEST(PreferenceStoreTest, TheStoreSaysWhichKeyItStoredEachTimeAValueIsSet) {
  PreferenceStore store;
  std::vector<std::string> stored;
  // The listener reads the store back. Were it called before the value was stored, the first entry
  // would be "Coin=?".
  const int id = store.AddStoredListener([&](const std::string& key) {
    stored.push_back(key + "=" + store.GetString(key).value_or("?"));  // the value is there already
  });
  store.SetString("Coin", "1");
  store.SetString("Coin", "1");  // the same value saved again is still a save
  store.DeleteKey("Coin");
  EXPECT_THROW(store.SetString("Gem", std::string("\xff", 1)), std::invalid_argument);
  store.RemoveStoredListener(id);
  store.SetString("Gem", "2");
  EXPECT_EQ(stored, (std::vector<std::string>{"Coin=1", "Coin=1"}));
}

TEST(PreferenceStoreTest, AChangeMadeDuringAFrameIsOnDiskWhenTheFrameEnds) {
  TempFolder folder;
  engine::Engine engine(1);
  engine.SetPreferences(PreferenceStore::Open(folder.Path()));
  engine.preferences().SetString("Gem", "350");
  // The set alone leaves the disk untouched; the engine's step does the flush.
  EXPECT_FALSE(fs::exists(folder / "preferences.json"));
  engine.Step(1.0 / 60);
  EXPECT_EQ(PreferenceStore::Open(folder.Path(), PreferenceStore::OpenMode::Strict)->GetString("Gem"),
            "350");
}

// The engine has a usable in-memory store from the start, so game code can call preferences()
// without checking for one.
TEST(PreferenceStoreTest, AnEngineWithoutAStoreGivenKeepsValuesInMemory) {
  engine::Engine engine(1);
  EXPECT_FALSE(engine.preferences().IsFileBacked());
  engine.preferences().SetString("k", "v");
  engine.Step(1.0 / 60);
  EXPECT_EQ(engine.preferences().GetString("k"), "v");
}

// Sets or clears an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since the pointer from getenv may no longer be
    // valid after setenv.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    // A variable that was unset before is removed again rather than left as an empty string.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // The name is not copied, so it must outlive the object. The string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PreferenceStoreTest, DataFolderComesFromTheOptionThenTheVariableThenXdgThenHome) {
  // A null pointer means the variable is unset, which an empty string could not express.
  struct Case {
    std::optional<std::string> option;
    const char* variable;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const std::string cwd = fs::current_path().string();
  // The option and the test's variable are used as given, while "gearsiege" is added below
  // XDG_DATA_HOME and below .local/share in HOME. A relative option is resolved from the current
  // folder, but a relative XDG_DATA_HOME is passed over in favour of HOME.
  const Case cases[] = {
      {"/opt/saves", "/var/env", "/xdg", "/home/p", "/opt/saves"},
      {"rel/saves", nullptr, nullptr, "/home/p", cwd + "/rel/saves"},
      {std::nullopt, "/var/env", "/xdg", "/home/p", "/var/env"},
      {std::nullopt, "", "/xdg", "/home/p", "/xdg/gearsiege"},  // empty counts as unset
      {std::nullopt, nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/gearsiege"},
      {std::nullopt, nullptr, nullptr, "/home/p", "/home/p/.local/share/gearsiege"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The three objects end with each round of the loop, so every case starts from the original
    // environment.
    ScopedVariable variable("GEARSIEGE_TEST_DATA_DIR", c.variable);
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(engine::ResolveDataFolder(c.option, "GEARSIEGE_TEST_DATA_DIR", "gearsiege").string(),
              c.expected);
  }
  // An empty option is a mistake, not a wish for the default folder.
  EXPECT_THROW(engine::ResolveDataFolder(std::string(), "GEARSIEGE_TEST_DATA_DIR", "gearsiege"),
               engine::PreferencesAccessError);
}

}  // namespace
