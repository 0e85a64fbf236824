# The libraries of the page, as web/deps builds them for the browser: one prefix of static
# libraries and headers, and lib/deps.txt naming the libraries in link order. The targets carry
# the names the native build gets from the system, so the engine's CMake is the same for both.
set(BK_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web/deps/prefix" CACHE PATH
    "The prefix web/deps installed the page's libraries into")
if(NOT EXISTS "${BK_WEB_DEPS}/lib/deps.txt")
  message(FATAL_ERROR "No libraries for the page in ${BK_WEB_DEPS}: run web/deps (web/build does)")
endif()
file(READ "${BK_WEB_DEPS}/lib/deps.txt" bk_web_deps_text)
string(STRIP "${bk_web_deps_text}" bk_web_deps_text)
separate_arguments(BK_WEB_DEP_LIBS UNIX_COMMAND "${bk_web_deps_text}")

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${BK_WEB_DEPS}/include/SDL2" "${BK_WEB_DEPS}/include")
target_link_libraries(PkgConfig::SDL2 INTERFACE ${BK_WEB_DEP_LIBS})
target_compile_options(PkgConfig::SDL2 INTERFACE -sUSE_SDL=0)
# SDL's audio needs two runtime functions the linker does not see it use. The list goes in a file:
# its '$' names do not survive the build tool's quoting on a command line.
file(WRITE "${CMAKE_BINARY_DIR}/sdl-library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(PkgConfig::SDL2 INTERFACE -sUSE_SDL=0
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl-library-funcs.json")

add_library(pugixml::pugixml INTERFACE IMPORTED)
target_include_directories(pugixml::pugixml INTERFACE "${BK_WEB_DEPS}/include")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${BK_WEB_DEPS}/include")
