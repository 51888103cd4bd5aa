#pragma once
// Runs the game executable as a separate process: arguments, standard input from
// a text, standard output and error collected through files (no pipe can fill up).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace testing_support {

struct GameRun {
  int code = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;

  std::vector<std::string> OutLines() const { return Lines(out); }
  std::vector<std::string> ErrLines() const { return Lines(err); }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// What a run may be put through besides its arguments.
struct RunConditions {
  // The largest file the process may write (RLIMIT_FSIZE), as a full disk would
  // stop it; writes past it fail with EFBIG instead of killing the process.
  long long fileSizeLimit = -1;
  // Once standard output holds this text, the signal is sent (a person's Ctrl+C,
  // a service stopping).
  std::string signalAfterOutput;
  int signal = 0;
  // A run that has not ended by then is killed (it hung): its code stays -1.
  int timeoutSeconds = 600;
};

inline GameRun RunGameProcess(std::vector<std::string> args, const std::string& input,
                              const RunConditions& conditions);

inline GameRun RunGameProcess(std::vector<std::string> args, const std::string& input = "") {
  return RunGameProcess(std::move(args), input, RunConditions{});
}

inline GameRun RunGameProcess(std::vector<std::string> args, const std::string& input,
                              const RunConditions& conditions) {
  TempFolder files;
  const std::string in = (files / "stdin").string();
  const std::string out = (files / "stdout").string();
  const std::string err = (files / "stderr").string();
  std::ofstream(in, std::ios::binary) << input;
  args.insert(args.begin(), GEARSIEGE_EXECUTABLE);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fdIn = ::open(in.c_str(), O_RDONLY);
    const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
    if (conditions.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails instead
      const struct rlimit limit = {static_cast<rlim_t>(conditions.fileSizeLimit),
                                   static_cast<rlim_t>(conditions.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdErr, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  GameRun run;
  if (child < 0) return run;  // no process: nothing to wait for, and nothing to signal
  int status = 0;
  bool signalled = conditions.signal == 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(conditions.timeoutSeconds);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (!signalled && ReadText(out).find(conditions.signalAfterOutput) != std::string::npos) {
      ::kill(child, conditions.signal);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    ::usleep(20000);
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

}  // namespace testing_support
