# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the web preset of the source tree SOURCE.
foreach(step IN ITEMS "--preset;web" "--build;--preset;web;-j;6")
  execute_process(COMMAND ${CMAKE_COMMAND} ${step} WORKING_DIRECTORY "${SOURCE}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake ${step} failed (${result})")
  endif()
endforeach()
