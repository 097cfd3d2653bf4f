# SPDX-License-Identifier: GPL-3.0-or-later
# How the libraries, tests and tools of Veltrum are declared. Included once by the top level.

# Each folder is seen through an include root of its own that holds only that folder, and a
# library passes its root on to what links it. An include of a library that a target does not
# link therefore finds no file: the link graph decides what each layer can see.
function(veltrum_include_root target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(root "${PROJECT_BINARY_DIR}/include-roots/${folder}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# One static library per folder: veltrum_add_library(name FOLDER dir SOURCES ... LINKS ...).
function(veltrum_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;LINKS")
  add_library(${name} STATIC ${arg_SOURCES})
  veltrum_include_root(${name} ${arg_FOLDER})
  if(arg_LINKS)
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  endif()
endfunction()

# A GoogleTest program and its discovery into ctest, every test named "<PREFIX>.<Suite>.<Test>".
# Rows are named after their input (NO_PRETTY_VALUES keeps raw bytes out of the names).
#   veltrum_add_gtest(name PREFIX p SOURCES ... LINKS ... [DEFINITIONS ...] [OFFSCREEN])
# OFFSCREEN: a Qt program, whose main (tests/support/QtTestMain.cpp) runs the tests inside a
# QApplication on Qt's offscreen platform; each test runs in a process of its own, which starts
# a QApplication, and so does listing them. Link GTest::gtest, not gtest_main.
function(veltrum_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OFFSCREEN" "PREFIX" "SOURCES;LINKS;DEFINITIONS")
  add_executable(${name} ${arg_SOURCES})
  if(arg_OFFSCREEN)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp")
  endif()
  veltrum_include_root(${name} tests PRIVATE)
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_OFFSCREEN)
    gtest_discover_tests(${name}
      TEST_PREFIX "${arg_PREFIX}."
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${arg_PREFIX}." NO_PRETTY_VALUES)
  endif()
endfunction()
