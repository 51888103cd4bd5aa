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
// and every further line is one request as it was read, with the frame it arrived
// at and a digest of the answer it got:
//
//   {"frame":300,"line":"{\"cmd\":\"tap\",\"target\":\"buy\"}","answer":"9f0c41d27a3b5e68"}
//   {"frame":302,"tooLong":true,"answer":"..."}
//
// A replay starts the game the same way, on a copy of those saved values kept in
// memory (no data folder is written), and stops at the first request that arrives
// at another frame or gets another answer than recorded: the game has gone
// another way. Files made before the first line and the answers were written
// ("old recordings") replay only when asked for (`--old-recording`), on the
// command line's seed and the data folder's values, still in memory.
//
// Every field is checked for type and range; a damaged line is refused with its
// number.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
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

// The digest of an answer line kept in a recording: 16 hex digits.
std::string AnswerDigest(const std::string& answer);

class RecordingWriter {
 public:
  RecordingWriter() = default;
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Opens `path` for writing (a regular file, emptied first); false with
  // Error() set when it cannot be.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Each write returns false once a write has failed (a full disk); Error() says why.
  bool WriteStart(const RecordingStart& start);
  // One request line as read and its answer; `tooLong` for a line refused unread.
  bool WriteRequest(uint64_t frame, const std::string& line, const std::string& answer, bool tooLong = false);
  // Closes the file; false when the last of it could not be written.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  bool Put(const std::string& text);

  int fd_ = -1;
  std::string path_;
  std::string error_;
};

// One line of a recording after the first.
struct RecordedRequest {
  uint64_t frame = 0;
  std::string line;
  bool tooLong = false;
  std::optional<std::string> answerDigest;  // old recordings have none
  size_t lineNumber = 0;                    // in the file, from 1
};

class RecordingReader {
 public:
  RecordingReader() = default;
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens `path` (a regular file that is not empty) and reads its first line;
  // false with `error` set when it cannot be read or is not a recording. A file
  // without the start line is refused unless `oldForm`.
  bool Open(const std::string& path, bool oldForm, std::string& error);
  // The start line, when the recording has one.
  const std::optional<RecordingStart>& Start() const { return start_; }
  // The next request; false at the end, or with `error` set for a damaged line.
  bool Next(RecordedRequest& request, std::string& error);

 private:
  // The next line of the file; false at its end or with `error` set.
  bool ReadLine(std::string& line, std::string& error);
  bool ReadStart(const nlohmann::json& first, std::string& error);
  bool ReadRequest(const std::string& text, RecordedRequest& request, std::string& error);
  std::string At() const;  // "line N: "

  int fd_ = -1;
  std::string buffer_;
  size_t bufferAt_ = 0;
  bool ended_ = false;
  size_t lineNumber_ = 0;
  uint64_t lastFrame_ = 0;
  std::optional<RecordingStart> start_;
  std::optional<std::string> pending_;  // a request line read while looking for the start
};

// The saved values of `store` as stored texts, for a recording's start.
engine::PreferenceValues SavedValues(const engine::PreferenceStore& store);
// A store kept in memory holding `saved`.
std::unique_ptr<engine::PreferenceStore> MemoryStoreWith(const engine::PreferenceValues& saved);

}  // namespace control
