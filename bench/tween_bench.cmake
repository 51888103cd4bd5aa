# tweeny, the peer of the tween benchmark: header-only, from Debian's
# libtweeny-dev (scripts/setup.sh installs it). Debian ships no CMake package
# for it, so a package is used when there is one and the header otherwise.
find_package(Tweeny CONFIG QUIET)
if(TARGET tweeny)
  target_link_libraries(${BENCH_TARGET} PRIVATE tweeny)
else()
  find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)
  target_include_directories(${BENCH_TARGET} SYSTEM PRIVATE ${TWEENY_INCLUDE_DIR})
endif()
