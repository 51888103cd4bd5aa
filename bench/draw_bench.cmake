# Draws through the SDL back end and runs the game executable itself.
target_link_libraries(${BENCH_TARGET} PRIVATE engine_sdl)
target_compile_definitions(${BENCH_TARGET} PRIVATE GEARSIEGE_EXECUTABLE="$<TARGET_FILE:gearsiege>")
add_dependencies(${BENCH_TARGET} gearsiege)
