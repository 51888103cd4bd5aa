# Draws the game scene through the SDL back end.
target_link_libraries(${BENCH_TARGET} PRIVATE engine_sdl)
