# The browser build: the same game compiled with emscripten into one static folder,
# build-web/site/, that any static web server can host. Emscripten's ports download at
# build time, so nothing here uses them: the web backend talks to the browser itself.

# Only the header-only libraries' own folders are put on the include path: -I/usr/include
# would pull glibc's headers into emscripten's libc.
set(WEB_STAGED_INCLUDE "${CMAKE_BINARY_DIR}/staged-include")
foreach(lib nlohmann fmt fast_float)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing: run ./play --web, which installs it")
  endif()
  file(COPY "/usr/include/${lib}" DESTINATION "${WEB_STAGED_INCLUDE}")
endforeach()

# The game and the engine, the cue synthesis, the recording services and the script runner;
# not the window backend, the command line or the native hosts.
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS
  src/engine/*.cpp src/core/*.cpp src/shop/*.cpp src/achievements/*.cpp src/upgrades/*.cpp
  src/social/*.cpp src/stats/*.cpp src/sound/*.cpp src/platform/headless/*.cpp
  src/platform/web/*.cpp)
list(APPEND WEB_SOURCES
  src/platform/system/game_data.cpp src/platform/system/ini_file.cpp
  src/platform/system/settings_file.cpp
  src/platform/system/stop_signal.cpp
  src/runner/script.cpp src/runner/dump.cpp src/runner/session.cpp src/runner/web_host.cpp
  src/web_main.cpp)

set(WEB_SITE "${CMAKE_BINARY_DIR}/site")
add_executable(pebblerage_web ${WEB_SOURCES})
set_target_properties(pebblerage_web PROPERTIES OUTPUT_NAME pebblerage SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY "${WEB_SITE}")
target_include_directories(pebblerage_web PRIVATE src "${WEB_STAGED_INCLUDE}")
target_compile_definitions(pebblerage_web PRIVATE
  PEBBLERAGE_VERSION="${PROJECT_VERSION}" PEBBLERAGE_ASSET_DIR="/assets" FMT_HEADER_ONLY)
target_compile_options(pebblerage_web PRIVATE -Wall -Wextra -fexceptions)
target_link_options(pebblerage_web PRIVATE
  -fexceptions
  "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=createPebblerage"
  "SHELL:-s ENVIRONMENT=web,node"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString','stringToUTF8','lengthBytesUTF8','FS']"
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/assets/settings.ini@/assets/settings.ini")

# The page, its scripts, the art and the fonts beside the program.
set(WEB_FONT_DIR "/usr/share/fonts/truetype/paratype")
add_custom_target(pebblerage_site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/src/platform/web/page" "${WEB_SITE}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/assets/sprites" "${WEB_SITE}/art"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${WEB_SITE}/fonts"
  COMMAND ${CMAKE_COMMAND} -E copy "${WEB_FONT_DIR}/PTS55F.ttf" "${WEB_FONT_DIR}/PTS75F.ttf"
          "${WEB_FONT_DIR}/PTC75F.ttf" "${WEB_FONT_DIR}/PTN77F.ttf" "${WEB_SITE}/fonts/"
  COMMENT "Copying the page, the art and the fonts into ${WEB_SITE}")
add_dependencies(pebblerage_web pebblerage_site)
set_property(TARGET pebblerage_web APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/assets/settings.ini")

# The service worker lists every file of the finished site, the program included.
add_custom_target(pebblerage_offline ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${WEB_SITE}
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/platform/web/service_worker.js.in
          -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
  COMMENT "Listing the site's files in its service worker")
add_dependencies(pebblerage_offline pebblerage_web)
