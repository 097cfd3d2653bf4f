# SPDX-License-Identifier: GPL-3.0-or-later
# How the libraries, tests and tools of Veltrum are declared. Included once by the top level.

# One static library per folder, named veltrum_<folder>:
#   veltrum_add_library(folder SOURCES ... LINKS ...)
# Its public headers are <folder>/include/<folder>/*.h, included as "<folder>/Name.h"; they are
# seen only by what links the library, so that the link graph decides what each layer can see.
# Private headers sit beside the sources and are included by their bare name.
function(veltrum_add_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  set(name veltrum_${folder})
  add_library(${name} STATIC ${arg_SOURCES})
  file(GLOB public_headers CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/include/${folder}/*.h")
  target_sources(${name} PUBLIC FILE_SET HEADERS
    BASE_DIRS "${CMAKE_CURRENT_SOURCE_DIR}/include"
    FILES ${public_headers})
  if(arg_LINKS)
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  endif()
endfunction()

# A library that the program opens the first time a feature is used, so that what it links is
# not loaded at start-up:
#   veltrum_add_module(name SOURCES ... LINKS ...)
# Built beside the program in the build tree, where the program looks first, and installed in
# <libdir>/veltrum. Only the entries it marks for export are visible. The static libraries it
# links, and those they link, are compiled as position-independent code.
set(VELTRUM_MODULE_BUILD_DIR "${PROJECT_BINARY_DIR}/app")
set(VELTRUM_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/veltrum")
function(veltrum_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} MODULE ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  # The static libraries' symbols stay inside the module.
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${VELTRUM_MODULE_BUILD_DIR}")
  install(TARGETS ${name} LIBRARY DESTINATION ${VELTRUM_MODULE_INSTALL_DIR})
endfunction()

# Tests, fuzz targets and benchmarks include their own helpers from the source tree
# ("tests/support/TestRows.h", "fuzz/Properties.h", "bench/model/BenchFiles.h"); the product's
# public headers are not there, so they still see only the libraries they link.
function(veltrum_test_includes target)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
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
  veltrum_test_includes(${name})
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
