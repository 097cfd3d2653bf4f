# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the page (the web preset's configuration: WebAssembly through Emscripten) in BUILD,
# a tree of its own inside the native one, configuring it the first time.
#   cmake -DSOURCE=<source tree> -DBUILD=<folder> -DTOOLCHAIN=<Emscripten.cmake> -P BuildWebPage.cmake
# Debian's Emscripten finds its own acorn through NODE_PATH.
set(ENV{NODE_PATH} "/usr/share/nodejs")
if(NOT EXISTS "${BUILD}/CMakeCache.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BUILD}" -G Ninja
                          --toolchain "${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=MinSizeRel
                          -DVELTRUM_WERROR=ON -DVELTRUM_BUILD_GUI=OFF -DVELTRUM_BUILD_TESTS=OFF
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${BUILD}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the page failed (${result})")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --parallel 4 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the page failed (${result})")
endif()
