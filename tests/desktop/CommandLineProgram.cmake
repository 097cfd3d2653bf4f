# SPDX-License-Identifier: GPL-3.0-or-later
# The built program's command line where no display can be had: --help and --version answer
# and end, and arguments it cannot follow end it with status 2 and the usage on standard error;
# started with no display to open, it says so and ends with status 2, without aborting.
#   cmake -DPROGRAM=... -DVERSION=... -DWORK_DIR=... -P CommandLineProgram.cmake

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/Failures.cmake")

# Runs the program with the arguments after `status`; sets out, err and status in the caller.
macro(run)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "${PROGRAM}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  set(said "veltrum ${ARGN}: status ${status}\nstdout: ${out}\nstderr: ${err}")
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/a-file" "")

foreach(help --help -h)
  run(${help})
  if(NOT status STREQUAL "0" OR NOT out MATCHES "^Usage: [^\n]*veltrum \\[options\\]\n"
     OR NOT out MATCHES "--data <folder>" OR NOT err STREQUAL "")
    fail("${help} should print the usage on standard output alone and end with 0:\n${said}")
  endif()
endforeach()

foreach(version --version -v)
  run(${version})
  if(NOT status STREQUAL "0" OR NOT out STREQUAL "veltrum ${VERSION}\n" OR NOT err STREQUAL "")
    fail("${version} should print \"veltrum ${VERSION}\" and end with 0:\n${said}")
  endif()
endforeach()

foreach(wrong --bogus -x Trees.dat --data)
  run(${wrong})
  if(NOT status STREQUAL "2" OR NOT out STREQUAL "" OR NOT err MATCHES "^veltrum: "
     OR NOT err MATCHES "\nUsage: [^\n]*veltrum \\[options\\]\n")
    fail("${wrong} should end with 2 and the usage on standard error:\n${said}")
  endif()
endforeach()

# Qt's own options, as typed, where a user who knows Qt tries them.
run(-platform offscreen)
if(NOT status STREQUAL "2" OR NOT err MATCHES "^veltrum: Unknown option '-platform'\\. "
   OR NOT err MATCHES "QT_QPA_PLATFORM=offscreen veltrum")
  fail("-platform should be refused by name, pointing to QT_QPA_PLATFORM:\n${said}")
endif()

run(--data "${WORK_DIR}/nowhere")
if(NOT status STREQUAL "2" OR NOT err STREQUAL "veltrum: the folder \"${WORK_DIR}/nowhere\" does not exist\n")
  fail("a missing data folder should end with 2 and say so:\n${said}")
endif()
run(--data a-file)
if(NOT status STREQUAL "2" OR NOT err STREQUAL "veltrum: \"a-file\" is not a folder\n")
  fail("a data folder that is a file should end with 2 and say so:\n${said}")
endif()

# A display number that no X server here listens on.
set(free_display 99)
while(EXISTS "/tmp/.X11-unix/X${free_display}" OR EXISTS "/tmp/.X${free_display}-lock")
  math(EXPR free_display "${free_display} + 1")
endwhile()

# No window system to open, chosen by Qt (QT_QPA_PLATFORM unset) as on a console or over ssh.
foreach(display "--unset=DISPLAY" "DISPLAY=:${free_display}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE ${display} LC_ALL=C.UTF-8
            "${PROGRAM}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  set(said "${display} veltrum: status ${status}\nstdout: ${out}\nstderr: ${err}")
  if(NOT status STREQUAL "2" OR NOT out STREQUAL ""
     OR NOT err MATCHES "veltrum: no display could be opened \\(DISPLAY is "
     OR NOT err MATCHES "QT_QPA_PLATFORM=offscreen veltrum" OR NOT err MATCHES "xvfb-run veltrum")
    fail("with no display to open, the program should say so and end with 2:\n${said}")
  endif()
endforeach()
file(GLOB cores "${WORK_DIR}/core*")
if(cores)
  fail("the program left a core dump: ${cores}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
end_if_failed("with the command line of ${PROGRAM}")
