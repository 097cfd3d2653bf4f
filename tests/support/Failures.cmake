# SPDX-License-Identifier: GPL-3.0-or-later
# The checks of a test script run with `cmake -P`: each failed check is reported and counted,
# and the script ends with one error that counts them, so that one run shows every fault.
#   include("${CMAKE_CURRENT_LIST_DIR}/../support/Failures.cmake")
#   fail("what is wrong")             ... as many checks as the script makes
#   end_if_failed("in what was checked")
set(failures 0)

macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

macro(end_if_failed what)
  if(failures GREATER 0)
    message(FATAL_ERROR "${failures} problem(s) ${what}")
  endif()
endmacro()
