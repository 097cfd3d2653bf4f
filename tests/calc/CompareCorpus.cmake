# SPDX-License-Identifier: GPL-3.0-or-later
# Runs two builds of the number-text corpus and compares what they write, byte for byte.
#   cmake -DFIRST=<command> -DSECOND=<command> -DWORK=<folder> -P CompareCorpus.cmake
# A command is a list: "node;corpus.js" runs the WebAssembly build.
file(MAKE_DIRECTORY "${WORK}")
foreach(which IN ITEMS FIRST SECOND)
  execute_process(COMMAND ${${which}} OUTPUT_FILE "${WORK}/${which}.txt"
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${${which}} failed (${result}): ${errors}")
  endif()
endforeach()
file(SIZE "${WORK}/FIRST.txt" size)
if(size LESS 1000000)
  message(FATAL_ERROR "${FIRST} wrote only ${size} bytes")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/FIRST.txt" "${WORK}/SECOND.txt"
                RESULT_VARIABLE differ)
if(differ)
  execute_process(COMMAND diff "${WORK}/FIRST.txt" "${WORK}/SECOND.txt" OUTPUT_VARIABLE lines)
  string(SUBSTRING "${lines}" 0 2000 lines)
  message(FATAL_ERROR "the outputs differ:\n${lines}")
endif()
message(STATUS "the same ${size} bytes")
