# The physics benchmark measures our trigger detection against two peer
# libraries doing the same detection. They are benchmark-only dependencies:
# nothing else links them.
find_package(box2d REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${BENCH_TARGET} PRIVATE box2d::box2d PkgConfig::BULLET)
