/*
 * Writes a control session as lines of JSON and reads it back for a replay. The writer puts out a
 * start line, then one entry per request with a digest of its answer, and after a failure it
 * writes nothing more. The reader goes through the file twice: Open checks every line, rewinds and
 * resets its state, and only then does Next hand out the requests one by one. Both passes share
 * the same line buffer, line number and last frame, so whatever the first pass changes must be put
 * back before the second.
 */
#include "control/recording.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "control/command_line_values.hpp"
#include "control/strict_json.hpp"
#include "engine/output_file.hpp"
#include "engine/utf8.hpp"

namespace control {

namespace {

using nlohmann::json;

// A request line is at most 1 MiB, and JSON escaping makes a byte at most six.
constexpr size_t kMaxRecordingLine = 8u << 20;
// Frames are counted exactly in a double up to here, and no run gets near.
constexpr uint64_t kMaxFrame = uint64_t{1} << 53;

// No indentation keeps the value on one line, which the format needs. Bytes that are not valid
// UTF-8 are written as the replacement character; the default handler would throw.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Accepts lower case only, the form AnswerDigest writes.
bool IsDigest(const std::string& text) {
  if (text.size() != 16) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string AnswerDigest(const std::string& answer) {
  // FNV-1a, 64 bits: a recording only needs to notice that an answer changed.
  uint64_t hash = 14695981039346656037ull;
  // Read as unsigned char, so that a byte above 127 is not sign-extended into the upper bits of
  // the hash.
  for (const unsigned char c : answer) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, four bits at a time: a hash of 0x2f puts 'f' in place 15 and '2' in
  // place 14, and the zeros in front stay. The length is therefore always 16, as IsDigest demands.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kHex[hash & 0xf];
  return text;
}

// --- writing -------------------------------------------------------------------

RecordingWriter::~RecordingWriter() { Close(); }

bool RecordingWriter::Open(const std::string& path) {
  path_ = path;
  fd_ = engine::OpenOutputFile(path, engine::OutputCreation::ReplaceOrCreate, error_);
  return fd_ >= 0;
}

bool RecordingWriter::Put(const std::string& text) {
  if (fd_ < 0) return false;
  // An earlier failure blocks every later write, so no entry can follow a lost or half-written
  // one.
  if (!error_.empty()) return false;
  return engine::WriteAllTo(fd_, text, error_);
}

bool RecordingWriter::WriteStart(const RecordingStart& start) {
  // Made an object explicitly: with nothing saved it is written as {}, where a default json value
  // would be null and ReadStart would refuse it.
  json saved = json::object();
  for (const auto& [key, value] : start.saved) saved[key] = value;
  return Put(Dump({{"recording", 1},
                   {"seed", start.seed},
                   {"fixedDelta", start.fixedDelta},
                   {"width", start.width},
                   {"height", start.height},
                   {"saved", saved}}) +
             '\n');
}

// An entry has either `tooLong` or `line`, never both; ReadRequest refuses a line that has both.
bool RecordingWriter::WriteRequest(uint64_t frame, const std::string& line, const std::string& answer, bool tooLong) {
  json entry = {{"frame", frame}};
  if (tooLong) {
    entry["tooLong"] = true;
  } else {
    entry["line"] = line;
  }
  entry["answer"] = AnswerDigest(answer);
  return Put(Dump(entry) + '\n');
}

bool RecordingWriter::Close() {
  // A second call, such as the destructor's after an explicit Close, closes nothing and repeats
  // the earlier result.
  if (fd_ < 0) return error_.empty();
  // A full disk may show only when the file is closed.
  if (::close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
  fd_ = -1;
  return error_.empty();
}

// --- reading -------------------------------------------------------------------

RecordingReader::~RecordingReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RecordingReader::At() const { return "line " + std::to_string(lineNumber_) + ": "; }

// Checks the whole file in a first pass and leaves the reader at the first request. When it
// returns false the descriptor may still be open; the destructor closes it.
bool RecordingReader::Open(const std::string& path, bool oldForm, std::string& error) {
  // Not blocking on a FIFO, and nothing but a regular file: a folder, a device
  // or a pipe is no recording.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "'" + path + "' is not a regular file";
    return false;
  }
  const int status = ::fcntl(fd_, F_GETFL);
  // Non-blocking mode was needed for the open alone; it is dropped now that the file is known to
  // be a regular one.
  if (status >= 0) ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK);

  std::string text;
  if (!ReadLine(text, error)) {
    // ReadLine returns false without an error only at the end of the file, which on the first line
    // means that there is nothing in it.
    if (error.empty()) error = "'" + path + "' is empty: not a recording";
    else error = "'" + path + "' " + error;
    return false;
  }
  std::string why;
  const std::optional<json> first = ParseStrictJson(text, why);
  if (!first || !first->is_object()) {
    error = "'" + path + "' " + At() + "not a recording (" + (first ? "not a JSON object" : why) + ")";
    return false;
  }
  if (!first->contains("recording")) {
    if (!oldForm) {
      error = "'" + path + "' has no start line (seed, screen and saved values): it was made before they were "
              "recorded; --old-recording replays it on the command line's seed and the data folder's values, in memory";
      return false;
    }
  } else if (!ReadStart(*first, error)) {
    error = "'" + path + "' " + error;
    return false;
  }
  // Every line is checked before the game starts: a damaged one is refused
  // before anything has run, not halfway through.
  RecordedRequest request;
  // Without a start line, the line just read is itself the first request. It waits in `pending_`,
  // so that Next checks it like the others.
  if (!first->contains("recording")) pending_ = text;
  while (Next(request, error)) {
  }
  // Next returns false both at the end and for a damaged line; the error text alone tells them
  // apart.
  if (!error.empty()) {
    error = "'" + path + "' " + error;
    return false;
  }
  // From the top again, for the replay.
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    error = "'" + path + "' cannot be read again: " + std::strerror(errno);
    return false;
  }
  // All that the first pass moved goes back to its beginning. Were `lastFrame_` left at, say, 900,
  // a first request at frame 300 would be refused as out of order.
  buffer_.clear();
  bufferAt_ = 0;
  ended_ = false;
  lineNumber_ = 0;
  lastFrame_ = 0;
  // Moves past the start line again or, in the old form, fetches the first request anew, since the
  // checking pass used up `pending_`.
  ReadLine(text, error);
  if (!first->contains("recording")) pending_ = text;
  return true;
}

// Hands out lines from `buffer_`, where `bufferAt_` marks the first unread byte, and reads another
// chunk only when no whole line is left there.
bool RecordingReader::ReadLine(std::string& line, std::string& error) {
  line.clear();
  while (true) {
    const size_t end = buffer_.find('\n', bufferAt_);
    if (end != std::string::npos) {
      line.assign(buffer_, bufferAt_, end - bufferAt_);
      bufferAt_ = end + 1;
      ++lineNumber_;
      return true;
    }
    // Reached only when the unread bytes hold no newline, so a line without an end is given up
    // soon after 8 MiB instead of filling memory.
    if (buffer_.size() - bufferAt_ > kMaxRecordingLine) {
      ++lineNumber_;
      error = At() + "longer than " + std::to_string(kMaxRecordingLine >> 20) + " MiB";
      return false;
    }
    if (ended_) {
      if (bufferAt_ >= buffer_.size()) return false;
      line.assign(buffer_, bufferAt_, std::string::npos);  // a last line without its newline
      bufferAt_ = buffer_.size();
      ++lineNumber_;
      return true;
    }
    // Drops the lines already handed out, so the buffer keeps just the unfinished one while it
    // grows.
    buffer_.erase(0, bufferAt_);
    bufferAt_ = 0;
    char chunk[65536];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = At() + "cannot be read: " + std::strerror(errno);
      return false;
    }
    // The loop goes round once more after the end is seen: bytes still in the buffer are returned
    // as a last line, and the call after that returns false.
    if (got == 0) ended_ = true;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

// Refuses unknown fields first, then checks each required one. The line number in the messages
// comes from the line read last, so this must run before another ReadLine.
bool RecordingReader::ReadStart(const json& first, std::string& error) {
  const std::string at = At() + "the start line's ";
  for (auto it = first.begin(); it != first.end(); ++it) {
    static const char* kFields[] = {"recording", "seed", "fixedDelta", "width", "height", "saved"};
    bool known = false;
    for (const char* field : kFields) known = known || it.key() == field;
    if (!known) {
      error = at + "field \"" + it.key() + "\" is not one a recording has";
      return false;
    }
  }
  // Sets the error for a missing field itself, so callers need only return false on null.
  auto field = [&](const char* name) -> const json* {
    const auto it = first.find(name);
    if (it == first.end()) {
      error = at + "\"" + name + "\" is missing";
      return nullptr;
    }
    return &*it;
  };
  RecordingStart start;
  const json* version = field("recording");
  if (!version) return false;
  if (!version->is_number_integer() || *version != 1) {
    error = at + "\"recording\" must be 1 (the only form there is)";
    return false;
  }
  const json* seed = field("seed");
  if (!seed) return false;
  // The unsigned check comes first and turns away -1 and 7.0, so the conversion after it is exact;
  // 4294967296 is then refused as one too many for 32 bits.
  if (!seed->is_number_unsigned() || seed->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    error = at + "\"seed\" must be a whole number from 0 to 4294967295";
    return false;
  }
  start.seed = static_cast<uint32_t>(seed->get<uint64_t>());
  const json* delta = field("fixedDelta");
  if (!delta) return false;
  if (!delta->is_number() || !std::isfinite(delta->get<double>()) || !(delta->get<double>() > 0.0) ||
      delta->get<double>() > command_line::kMaxFixedDelta) {
    error = at + "\"fixedDelta\" must be seconds per frame, more than 0 and at most 1";
    return false;
  }
  start.fixedDelta = delta->get<double>();
  const json* width = field("width");
  if (!width) return false;
  const json* height = field("height");
  if (!height) return false;
  std::string sizeError;
  // The sizes are checked as 64-bit values before they are narrowed to int below. An empty
  // `sizeError` means CheckSize gave no reason, and the message then asks for whole numbers.
  if (!width->is_number_integer() || !height->is_number_integer() ||
      !command_line::CheckSize(width->get<int64_t>(), height->get<int64_t>(), sizeError)) {
    error = at + "\"width\" and \"height\" must be a screen size the game draws (" +
            (sizeError.empty() ? "whole numbers" : sizeError) + ")";
    return false;
  }
  start.width = static_cast<int>(width->get<int64_t>());
  start.height = static_cast<int>(height->get<int64_t>());
  const json* saved = field("saved");
  if (!saved) return false;
  if (!saved->is_object() || saved->size() > engine::PreferenceStore::kMaxKeys) {
    error = at + "\"saved\" must be an object of at most " + std::to_string(engine::PreferenceStore::kMaxKeys) +
            " stored texts";
    return false;
  }
  for (auto it = saved->begin(); it != saved->end(); ++it) {
    if (!it->is_string() || !engine::IsValidUtf8(it.key()) || !engine::IsValidUtf8(it->get_ref<const std::string&>())) {
      error = at + "saved value \"" + it.key() + "\" must be a stored text";
      return false;
    }
    start.saved[it.key()] = it->get<std::string>();
  }
  // Stored only once every field has passed, so Start() never shows a half-read line.
  start_ = std::move(start);
  return true;
}

bool RecordingReader::Next(RecordedRequest& request, std::string& error) {
  // Cleared first, so that false with an empty error can mean the end of the file.
  error.clear();
  std::string text;
  if (pending_) {
    text = std::move(*pending_);
    pending_.reset();
    lineNumber_ = 1;
  } else {
    // Blank lines are passed over but still counted, so reported numbers match the file.
    do {
      if (!ReadLine(text, error)) return false;
    } while (text.empty());
  }
  return ReadRequest(text, request, error);
}

bool RecordingReader::ReadRequest(const std::string& text, RecordedRequest& request, std::string& error) {
  std::string why;
  const std::optional<json> entry = ParseStrictJson(text, why);
  if (!entry || !entry->is_object()) {
    error = At() + "not a recorded request (" + (entry ? "not a JSON object" : why) + ")";
    return false;
  }
  for (auto it = entry->begin(); it != entry->end(); ++it) {
    if (it.key() != "frame" && it.key() != "line" && it.key() != "tooLong" && it.key() != "answer") {
      error = At() + "field \"" + it.key() + "\" is not one a recorded request has";
      return false;
    }
  }
  request = RecordedRequest{};
  request.lineNumber = lineNumber_;
  const auto frame = entry->find("frame");
  if (frame == entry->end() || !frame->is_number_unsigned() || frame->get<uint64_t>() > kMaxFrame) {
    error = At() + "\"frame\" must be a whole number from 0 to " + std::to_string(kMaxFrame);
    return false;
  }
  request.frame = frame->get<uint64_t>();
  // Equal frames are allowed, since several requests can arrive at one frame: 300, 300, 302
  // passes, while 300, 299 is refused.
  if (request.frame < lastFrame_) {
    error = At() + "\"frame\" " + std::to_string(request.frame) + " comes after frame " + std::to_string(lastFrame_);
    return false;
  }
  lastFrame_ = request.frame;
  const auto tooLong = entry->find("tooLong");
  const auto line = entry->find("line");
  // A request refused for its length has no text to replay, so `tooLong` must be true and stand
  // without `line`; every other entry needs `line` as a string.
  if (tooLong != entry->end()) {
    if (!tooLong->is_boolean() || !tooLong->get<bool>()) {
      error = At() + "\"tooLong\" must be true (a line refused unread)";
      return false;
    }
    if (line != entry->end()) {
      error = At() + "a request refused unread has no \"line\"";
      return false;
    }
    request.tooLong = true;
  } else if (line == entry->end() || !line->is_string()) {
    error = At() + "\"line\" must be the request's text";
    return false;
  } else {
    request.line = line->get<std::string>();
  }
  // The digest may be absent, and the field then stays empty; one that is present must have the
  // right form.
  if (const auto answer = entry->find("answer"); answer != entry->end()) {
    if (!answer->is_string() || !IsDigest(answer->get<std::string>())) {
      error = At() + "\"answer\" must be the answer's digest, 16 hex digits";
      return false;
    }
    request.answerDigest = answer->get<std::string>();
  }
  return true;
}

engine::PreferenceValues SavedValues(const engine::PreferenceStore& store) {
  engine::PreferenceValues values;
  for (const std::string& key : store.Keys())
    if (auto value = store.GetString(key)) values[key] = *value;
  return values;
}

// Fills a new store of its own, so what a replay changes there does not reach `saved`.
std::unique_ptr<engine::PreferenceStore> MemoryStoreWith(const engine::PreferenceValues& saved) {
  auto store = std::make_unique<engine::PreferenceStore>();
  for (const auto& [key, value] : saved) store->SetString(key, value);
  return store;
}

}  // namespace control
