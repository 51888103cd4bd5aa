# The browser build: emscripten's compiler with none of its downloading ports.
# glm and nlohmann-json are header-only; the host's Debian headers are used as
# they are, from a folder that holds only them (not the whole of /usr/include,
# whose C library headers are not the browser's).
set(WEB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${WEB_HOST_HEADERS})
foreach(dir glm nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh web")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${WEB_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${WEB_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WEB_HOST_HEADERS})

# What emscripten's libc++ lacks (<coroutine>, floating-point to_chars and
# from_chars) comes from engine/web/compat, found before the library's own headers.
add_compile_options(-isystem ${PROJECT_SOURCE_DIR}/engine/web/compat)
# Its coroutines are still std::experimental's underneath (clang 14 warns so), and
# emscripten's inline JavaScript names its arguments $0, $1, ...
# A forward `class` for a `struct` is fine under this ABI.
target_compile_options(gearsiege_warnings INTERFACE -Wno-deprecated-experimental-coroutine
  -Wno-dollar-in-identifier-extension -Wno-mismatched-tags)
# Routines hand over to one another by symmetric transfer, a guaranteed tail call:
# WebAssembly's tail calls (every current browser has them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# The engine catches exceptions that escape components.
# WebAssembly's own exceptions: no JavaScript round trip for every call that may
# throw (emscripten's older scheme costs the simulation about half its speed).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
