# Plays the real game through the control interface with the autoplayer.
target_link_libraries(${BENCH_TARGET} PRIVATE gearsiege_autoplay engine_sdl)
