#pragma once
// Runs a check in a child process that cannot write what it does not own: as
// root the child becomes the unprivileged user 65534 first, since permission
// bits mean nothing to root. The check returns "" when it holds, else what it
// found; the parent gets that text back.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testing_support {

inline std::string AsOtherUser(const std::function<std::string()>& check) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string found;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) found = "cannot drop root";
    if (found.empty()) found = check();
    if (found.empty()) found = "ok";
    const ssize_t ignored = ::write(pipeEnds[1], found.data(), found.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string found;
  char chunk[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (found == "ok") return "";
  return found.empty() ? "the check ended without an answer" : found;
}

}  // namespace testing_support
