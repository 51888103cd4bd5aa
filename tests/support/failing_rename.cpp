// Loaded with LD_PRELOAD into a program under test: the first rename onto a
// file named by GEARSIEGE_TEST_FAILING_RENAME (the last part of the path) fails
// with EIO, as on a disk with a passing fault; every other rename goes through,
// so a second write after the failure would show.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  static bool failed = false;
  const char* failing = std::getenv("GEARSIEGE_TEST_FAILING_RENAME");
  if (!failed && failing && *failing && to) {
    const char* slash = std::strrchr(to, '/');
    if (std::strcmp(slash ? slash + 1 : to, failing) == 0) {
      failed = true;
      errno = EIO;
      return -1;
    }
  }
  return real(from, to);
}
