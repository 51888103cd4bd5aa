#pragma once
// Recordings of control sessions: `gearsiege control --record FILE` and
// `gearsiege autoplay --record FILE` write one, `gearsiege control --replay FILE`
// plays one back.
//
// A recording is JSON lines. The first line says how the game was started:
//
//   {"recording":1,"seed":7,"fixedDelta":0.016666666666666666,"width":540,"height":960,
//    "saved":{"Coin":"...", ...}}
//
// ("saved": the data folder's stored texts as they were before the first frame),
// and every further line is one request as it was read, with the frame it arrived at:
//
//   {"frame":300,"line":"{\"cmd\":\"tap\",\"target\":\"buy\"}"}
//   {"frame":302,"tooLong":true}
//
// A replay starts the game the same way, on a copy of those saved values kept in
// memory (the data folder is neither read nor written), so it ends in the same
// state as the recorded run. A file without the first line (made before it was
// written) replays on the seed and data folder of the command line.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "engine/preferences.hpp"

namespace control {

struct RecordingStart {
  uint32_t seed = 1;
  double fixedDelta = 1.0 / 60.0;
  int width = 540;
  int height = 960;
  engine::PreferenceValues saved;
};

class RecordingWriter {
 public:
  // Opens `path` for writing (truncating it); false when it cannot be written.
  bool Open(const std::string& path);
  bool IsOpen() const { return out_.is_open(); }
  void WriteStart(const RecordingStart& start);
  // One request line as read; `tooLong` for a line that was refused unread.
  void WriteRequest(uint64_t frame, const std::string& line, bool tooLong = false);

 private:
  std::ofstream out_;
};

// One line of a recording after the first.
struct RecordedRequest {
  uint64_t frame = 0;
  std::string line;
  bool tooLong = false;
};

class RecordingReader {
 public:
  // Opens `path` and reads its first line; false with `error` set when the file
  // cannot be read or is not a recording.
  bool Open(const std::string& path, std::string& error);
  // The start line, when the recording has one.
  const std::optional<RecordingStart>& Start() const { return start_; }
  // The next request; false at the end, or with `error` set for a damaged line.
  bool Next(RecordedRequest& request, std::string& error);

 private:
  bool ReadRequest(const std::string& text, RecordedRequest& request, std::string& error) const;

  std::ifstream in_;
  std::string path_;
  std::optional<RecordingStart> start_;
  std::optional<std::string> pending_;  // a request line read while looking for the start
};

// The saved values of `store` as stored texts, for a recording's start.
engine::PreferenceValues SavedValues(const engine::PreferenceStore& store);
// A store kept in memory holding `saved`.
std::unique_ptr<engine::PreferenceStore> MemoryStoreWith(const engine::PreferenceValues& saved);

}  // namespace control
