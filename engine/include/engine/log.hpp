#pragma once
// The debug log. Lines are kept exactly as written, rich-text colour tags
// included; only a sink that draws to a terminal turns <color=...> into colour.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogLine& line) = 0;
};

// Writes to a stream. On a terminal, colour tags become ANSI colours; to a file
// or a pipe, whose readers know neither, they are taken out.
class StreamLogSink : public LogSink {
 public:
  // fd 1 or 2; colours are used only when the descriptor is a terminal.
  explicit StreamLogSink(int fd);
  StreamLogSink(int fd, bool colour);
  void Write(const LogLine& line) override;

 private:
  int fd_;
  bool colour_;
};

// Turns <color=name> / <color=#rrggbb> ... </color> into ANSI escapes.
std::string RenderColourTags(std::string_view text);
// Takes the colour tags that RenderColourTags knows out; other text stays.
std::string StripColourTags(std::string_view text);

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Sinks receive every line after they are added. Lines also go to standard
  // error unless SetDefaultSinkEnabled(false) (a program that adds a sink of its
  // own for standard error turns it off, or each line comes twice).
  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  // Silences the default standard-error sink (headless runs that print their own report).
  static void SetDefaultSinkEnabled(bool enabled);
};

// Captures every line written while it lives (tests). Captured lines do not
// reach the default sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const;
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(LogLevel level) const;
  void Clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace engine
