#include "save_command.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "Quenvale/Concretes/Helpers/SaveLoadDalFactory.hpp"
#include "Quenvale/Concretes/Helpers/SavedValueJson.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"

namespace {

constexpr const char* kDataDirVariable = "GEARSIEGE_DATA_DIR";
constexpr const char* kApplicationName = "gearsiege";
constexpr int kFailed = 2;

struct SaveArguments {
  std::optional<std::string> dataDir;
  bool raw = false;
  std::string key;
  std::string value;
};

// A failure the user is told about on standard error; the command exits 2.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key or value as JSON text for a message; bytes that are not UTF-8 show as U+FFFD.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The store of the chosen folder, opened for a tool: a damaged file is reported,
// never set aside, and nothing is created until a change is written. The engine
// is only there to host the store for the save back-end, exactly as in the game.
class SavedValues {
 public:
  explicit SavedValues(const std::optional<std::string>& dataDir) {
    try {
      const auto folder = engine::ResolveDataFolder(dataDir, kDataDirVariable, kApplicationName);
      host_.SetPreferences(engine::PreferenceStore::Open(folder, engine::PreferenceStore::OpenMode::Strict));
    } catch (const std::runtime_error& e) {
      throw CommandFailure(e.what());
    }
  }

  engine::PreferenceStore& Store() { return host_.preferences(); }
  Quenvale::Abstracts::DataAccessLayers::IDataSaveLoadDal& Dal() {
    return *Quenvale::Helpers::SaveLoadDalFactory::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs);
  }

  void RequireKey(const std::string& key) {
    if (!Store().HasKey(key)) throw CommandFailure("no saved value under " + Quoted(key));
  }

  // The decoded value as JSON text; throws the damage as the reason.
  std::string Decoded(const std::string& key) {
    const std::optional<nlohmann::json> value = Dal().LoadDataJson(key);
    return value ? value->dump() : std::string();
  }

  void Write() {
    if (!Store().Flush())
      throw CommandFailure("cannot write " + Store().FilePath().string() + ": " + Store().LastWriteError());
  }

 private:
  engine::Engine host_;
};

void List(const SaveArguments& args) {
  SavedValues saved(args.dataDir);
  for (const std::string& key : saved.Store().Keys()) {
    std::cout << key << ": ";
    try {
      std::cout << saved.Decoded(key) << "\n";
    } catch (const Quenvale::Helpers::DamagedSaveDataException& e) {
      std::cout << "damaged (" << e.what() << ")\n";
    }
  }
}

void Get(const SaveArguments& args) {
  SavedValues saved(args.dataDir);
  saved.RequireKey(args.key);
  if (args.raw) {
    std::cout << *saved.Store().GetString(args.key) << "\n";
    return;
  }
  try {
    std::cout << saved.Decoded(args.key) << "\n";
  } catch (const Quenvale::Helpers::DamagedSaveDataException& e) {
    throw CommandFailure("the value under " + Quoted(args.key) + " is damaged: " + e.what());
  }
}

void Set(const SaveArguments& args) {
  SavedValues saved(args.dataDir);
  try {
    if (args.raw) {
      saved.Store().SetString(args.key, args.value);
    } else {
      std::string why;
      const std::optional<nlohmann::json> value = Quenvale::Helpers::SavedValueJson::TryParse(args.value, why);
      if (!value && why.starts_with("not JSON"))
        throw CommandFailure("VALUE must be JSON text such as 100, true or \"name\", not " +
                             Quoted(args.value));
      if (!value) throw CommandFailure("VALUE is " + why);
      saved.Dal().SaveData(args.key, *value);
    }
  } catch (const std::invalid_argument& e) {
    throw CommandFailure(e.what());
  }
  saved.Write();
}

void Delete(const SaveArguments& args) {
  SavedValues saved(args.dataDir);
  saved.RequireKey(args.key);
  saved.Dal().DeleteData(args.key);
  saved.Write();
}

// Runs one command and ends the parse with its exit code.
[[noreturn]] void Run(void (*command)(const SaveArguments&), SaveArguments args,
                      const std::optional<std::string>& gameDataDir) {
  if (!args.dataDir) args.dataDir = gameDataDir;
  int code = 0;
  try {
    command(args);
  } catch (const std::exception& e) {
    // CommandFailure, and anything else: the cipher refused by the crypto
    // library, memory, ... Each is one message and exit 2, never an abort.
    std::cerr << "gearsiege save: " << e.what() << "\n";
    code = kFailed;
  }
  std::cout.flush();
  if (code == 0 && !std::cout) {
    std::cerr << "gearsiege save: cannot write the output\n";
    code = kFailed;
  }
  if (code == 0) throw CLI::Success();
  throw CLI::RuntimeError(code);
}

}  // namespace

void AddSaveCommand(CLI::App& app, const std::optional<std::string>& gameDataDir) {
  auto args = std::make_shared<SaveArguments>();
  CLI::App* save = app.add_subcommand("save", "Show or change the saved values");
  save->add_option("--data-dir", args->dataDir, "Data folder holding the saved values");
  save->require_subcommand(1);

  CLI::App* list = save->add_subcommand("list", "Every key with its decoded value");
  CLI::App* get = save->add_subcommand("get", "Print the decoded value of KEY");
  get->add_flag("--raw", args->raw, "Print the stored text as it is");
  get->add_option("KEY", args->key, "Key of the value")->required();
  CLI::App* set = save->add_subcommand("set", "Store VALUE (JSON text) under KEY");
  set->add_flag("--raw", args->raw, "Store VALUE as the stored text itself");
  set->add_option("KEY", args->key, "Key of the value")->required();
  set->add_option("VALUE", args->value, "JSON text: 100, true, \"name\"")->required();
  CLI::App* remove = save->add_subcommand("delete", "Remove KEY");
  remove->add_option("KEY", args->key, "Key of the value")->required();

  const std::pair<CLI::App*, void (*)(const SaveArguments&)> commands[] = {
      {list, List}, {get, Get}, {set, Set}, {remove, Delete}};
  for (const auto& [sub, command] : commands)
    sub->callback([args, &gameDataDir, command = command] { Run(command, *args, gameDataDir); });
}

namespace {

// An option given an empty value ('--frames ""', an unset variable in a script)
// is a mistake, never "not given": every option that takes a value, of every
// command, refuses it.
void RefuseEmptyValues(CLI::App& app) {
  const CLI::Validator nonEmpty(
      [](std::string& value) { return value.empty() ? std::string("wants a value, not an empty one") : std::string(); },
      "", "non-empty");
  for (CLI::Option* option : app.get_options())
    if (option->nonpositional() && option->get_type_size_min() > 0) option->check(nonEmpty);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) RefuseEmptyValues(*command);
}

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  RefuseEmptyValues(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::Success&) {
    return 0;
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // a command's own status; it has said why
  } catch (const CLI::ParseError& e) {
    // A usage error, the parser's own status whatever it is: one line and 2.
    std::cerr << "gearsiege: " << e.what() << " (see --help)\n";
    return kFailed;
  }
  return std::nullopt;
}

std::unique_ptr<engine::PreferenceStore> OpenGamePreferences(const std::optional<std::string>& dataDir) {
  try {
    return engine::PreferenceStore::Open(engine::ResolveDataFolder(dataDir, kDataDirVariable, kApplicationName));
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("No data folder (") + e.what() +
                         "); saved values are kept in memory only");
    return std::make_unique<engine::PreferenceStore>();
  }
}

std::map<std::string, std::string, std::less<>> ReadGameSavedTexts(const std::optional<std::string>& dataDir) {
  const auto store = engine::PreferenceStore::Open(engine::ResolveDataFolder(dataDir, kDataDirVariable, kApplicationName),
                                                   engine::PreferenceStore::OpenMode::Strict);
  std::map<std::string, std::string, std::less<>> texts;
  for (const std::string& key : store->Keys()) texts[key] = store->GetString(key).value_or("");
  return texts;
}
