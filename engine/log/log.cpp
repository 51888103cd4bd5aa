/*
 * Sends each log line to the registered sinks and, unless a capture is alive or it is switched
 * off, to a default sink on stderr. The sink list, capture count and switch sit in one
 * mutex-guarded state. Stream sinks turn colour tags into terminal escapes or strip them,
 * depending on the descriptor. A LogCapture registers a sink of its own for its lifetime and
 * answers queries from the lines that sink stored.
 */
#include "engine/log.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogSink>> sinks;
  // A count rather than a flag, so captures may overlap: with two alive, ending one leaves 1 and
  // the default sink stays quiet.
  int captures = 0;
  bool defaultEnabled = true;
  StreamLogSink fallback{STDERR_FILENO};
};

LogState& State() {
  // Built on first use, so logging also works from the initialisers of other static objects.
  static LogState state;
  return state;
}

struct NamedColour {
  const char* name;
  int r, g, b;
};

constexpr NamedColour kColours[] = {
    {"red", 255, 0, 0},        {"green", 0, 200, 0},     {"blue", 60, 120, 255},
    {"yellow", 255, 235, 4},   {"cyan", 0, 255, 255},    {"magenta", 255, 0, 255},
    {"white", 255, 255, 255},  {"black", 0, 0, 0},       {"grey", 128, 128, 128},
    {"gray", 128, 128, 128},   {"orange", 255, 165, 0},  {"lime", 0, 255, 0},
    {"purple", 128, 0, 128},   {"brown", 165, 42, 42},
};

// Accepts '#' with 6 or 8 hex digits, or an exact lower-case name from the table. The outputs are
// written only on success.
bool ParseColour(std::string_view colour, int& r, int& g, int& b) {
  if (!colour.empty() && colour.front() == '#' && (colour.size() == 7 || colour.size() == 9)) {
    unsigned value = 0;
    // Reads just the six colour digits; a trailing alpha pair is ignored. "#ff8000" gives 255,
    // 128, 0.
    for (size_t i = 1; i < 7; ++i) {
      const char c = colour[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    r = static_cast<int>((value >> 16) & 0xff);
    g = static_cast<int>((value >> 8) & 0xff);
    b = static_cast<int>(value & 0xff);
    return true;
  }
  for (const auto& c : kColours) {
    if (colour == c.name) {
      r = c.r;
      g = c.g;
      b = c.b;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Colour tags into ANSI escapes (`ansi`), or taken out for readers that know
// neither.
std::string TranslateColourTags(std::string_view text, bool ansi) {
  std::string out;
  out.reserve(text.size() + 16);
  // Kept when stripping too, so that a closing tag is removed only if an opening tag was accepted
  // before it.
  std::vector<std::string> stack;  // escape sequences of the open tags
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 7, "<color=") == 0) {
      const size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view colour = text.substr(i + 7, close - i - 7);
        // One pair of matching quotes around the colour is dropped, so "red" in quotes and bare
        // red are the same.
        if (colour.size() >= 2 && (colour.front() == '"' || colour.front() == '\'') &&
            colour.back() == colour.front())
          colour = colour.substr(1, colour.size() - 2);
        int r, g, b;
        if (ParseColour(colour, r, g, b)) {
          char esc[32];
          std::snprintf(esc, sizeof esc, "\x1b[38;2;%d;%d;%dm", r, g, b);
          stack.emplace_back(esc);
          if (ansi) out += esc;
          i = close + 1;
          continue;
        }
      }
    } else if (text.compare(i, 8, "</color>") == 0 && !stack.empty()) {
      stack.pop_back();
      if (ansi) out += "\x1b[0m";
      // The reset ends all colouring, so the enclosing colour has to be sent again. In
      // "<color=red>a<color=blue>b</color>c</color>", red is repeated before c.
      if (ansi && !stack.empty()) out += stack.back();
      i += 8;
      continue;
    }
    // Also reached by a tag with an unknown colour or no '>', and by a closing tag with nothing
    // open: these stay in the output as plain text.
    out += text[i++];
  }
  // Tags left open must not colour whatever the terminal prints next.
  if (ansi && !stack.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace

std::string RenderColourTags(std::string_view text) { return TranslateColourTags(text, true); }
std::string StripColourTags(std::string_view text) { return TranslateColourTags(text, false); }

// Colour is chosen once, at construction, by whether the descriptor is a terminal.
StreamLogSink::StreamLogSink(int fd) : StreamLogSink(fd, isatty(fd) == 1) {}
StreamLogSink::StreamLogSink(int fd, bool colour) : fd_(fd), colour_(colour) {}

void StreamLogSink::Write(const LogLine& line) {
  std::string text;
  if (colour_) {
    text = RenderColourTags(line.text);
    if (line.level == LogLevel::Error) text = "\x1b[31m" + text + "\x1b[0m";
    if (line.level == LogLevel::Warning) text = "\x1b[33m" + text + "\x1b[0m";
  } else {
    text = StripColourTags(line.text);  // a file or a pipe: plain text
  }
  // Added before writing, so text and line end normally go out in the same call.
  text += '\n';
  size_t done = 0;
  // write may take only part of the buffer, so the loop goes on from what was accepted. On an
  // error or zero progress the rest of the line is dropped.
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  std::vector<std::shared_ptr<LogSink>> sinks;
  bool fallback;
  {
    std::lock_guard lock(s.mutex);
    // Sinks are called from this copy after the lock is released, so a sink may itself log or
    // change the sink list without deadlocking. The shared pointers keep a sink alive if it is
    // removed meanwhile; it can still receive this line.
    sinks = s.sinks;
    fallback = s.captures == 0 && s.defaultEnabled;
  }
  const LogLine line{level, std::string(text)};
  for (auto& sink : sinks) sink->Write(line);
  if (fallback) s.fallback.Write(line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Takes out every entry for this sink, even if it was added more than once; an unknown sink
  // changes nothing.
  s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Log::SetDefaultSinkEnabled(bool enabled) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.defaultEnabled = enabled;
}

struct LogCapture::Sink : LogSink {
  std::vector<LogLine> lines;
  void Write(const LogLine& line) override { lines.push_back(line); }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  Log::AddSink(sink_);
  // Locked only after AddSink has returned, because AddSink takes the same non-recursive mutex.
  // The destructor keeps this order too.
  std::lock_guard lock(State().mutex);
  ++State().captures;
}

LogCapture::~LogCapture() {
  Log::RemoveSink(sink_);
  std::lock_guard lock(State().mutex);
  --State().captures;
}

const std::vector<LogLine>& LogCapture::Lines() const { return sink_->lines; }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (const auto& l : sink_->lines) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
  return std::any_of(sink_->lines.begin(), sink_->lines.end(),
                     [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

size_t LogCapture::Count(LogLevel level) const {
  return static_cast<size_t>(std::count_if(sink_->lines.begin(), sink_->lines.end(),
                                           [&](const LogLine& l) { return l.level == level; }));
}

void LogCapture::Clear() { sink_->lines.clear(); }

}  // namespace engine
