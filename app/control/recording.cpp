#include "control/recording.hpp"

#include <nlohmann/json.hpp>

namespace control {

namespace {

using nlohmann::json;

std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

bool RecordingWriter::Open(const std::string& path) {
  out_.open(path, std::ios::trunc);
  return out_.is_open();
}

void RecordingWriter::WriteStart(const RecordingStart& start) {
  json saved = json::object();
  for (const auto& [key, value] : start.saved) saved[key] = value;
  out_ << Dump({{"recording", 1},
                {"seed", start.seed},
                {"fixedDelta", start.fixedDelta},
                {"width", start.width},
                {"height", start.height},
                {"saved", saved}})
       << '\n'
       << std::flush;
}

void RecordingWriter::WriteRequest(uint64_t frame, const std::string& line, bool tooLong) {
  json entry = {{"frame", frame}};
  if (tooLong) {
    entry["tooLong"] = true;
  } else {
    entry["line"] = line;
  }
  out_ << Dump(entry) << '\n' << std::flush;
}

bool RecordingReader::Open(const std::string& path, std::string& error) {
  path_ = path;
  in_.open(path);
  if (!in_) {
    error = "cannot read '" + path + "'";
    return false;
  }
  std::string text;
  if (!std::getline(in_, text)) return true;  // an empty recording: nothing to replay
  const json first = json::parse(text, nullptr, false);
  if (!first.is_object()) {
    error = "'" + path + "' is not a recording";
    return false;
  }
  if (!first.contains("recording")) {
    pending_ = text;
    return true;
  }
  RecordingStart start;
  try {
    start.seed = first.at("seed").get<uint32_t>();
    start.fixedDelta = first.at("fixedDelta").get<double>();
    start.width = first.at("width").get<int>();
    start.height = first.at("height").get<int>();
    for (const auto& [key, value] : first.at("saved").items()) start.saved[key] = value.get<std::string>();
  } catch (const json::exception&) {
    error = "'" + path + "' has a damaged first line";
    return false;
  }
  if (!(start.fixedDelta > 0.0 && start.fixedDelta <= 1.0) || start.width < 16 || start.height < 16 ||
      start.width > 16384 || start.height > 16384) {
    error = "'" + path + "' has a damaged first line";
    return false;
  }
  start_ = std::move(start);
  return true;
}

bool RecordingReader::Next(RecordedRequest& request, std::string& error) {
  error.clear();
  std::string text;
  if (pending_) {
    text = std::move(*pending_);
    pending_.reset();
  } else {
    do {
      if (!std::getline(in_, text)) return false;
    } while (text.empty());
  }
  return ReadRequest(text, request, error);
}

bool RecordingReader::ReadRequest(const std::string& text, RecordedRequest& request, std::string& error) const {
  const json entry = json::parse(text, nullptr, false);
  const auto frame = entry.is_object() ? entry.find("frame") : entry.end();
  if (!entry.is_object() || frame == entry.end() || !frame->is_number_unsigned()) {
    error = "'" + path_ + "' is not a recording";
    return false;
  }
  request.frame = frame->get<uint64_t>();
  request.tooLong = entry.value("tooLong", false);
  request.line.clear();
  if (request.tooLong) return true;
  const auto line = entry.find("line");
  if (line == entry.end() || !line->is_string()) {
    error = "'" + path_ + "' is not a recording";
    return false;
  }
  request.line = line->get<std::string>();
  return true;
}

engine::PreferenceValues SavedValues(const engine::PreferenceStore& store) {
  engine::PreferenceValues values;
  for (const std::string& key : store.Keys())
    if (auto value = store.GetString(key)) values[key] = *value;
  return values;
}

std::unique_ptr<engine::PreferenceStore> MemoryStoreWith(const engine::PreferenceValues& saved) {
  auto store = std::make_unique<engine::PreferenceStore>();
  for (const auto& [key, value] : saved) store->SetString(key, value);
  return store;
}

}  // namespace control
