# SPDX-License-Identifier: GPL-3.0-or-later
# How the libraries, tests and tools of Veltrum are declared. Included once by the top level.

# One row of the table of layers (cmake/Layers.cmake): a library and what it may link.
function(veltrum_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MODULE" "" "LINKS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "veltrum_layer(${folder}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_property(layers GLOBAL PROPERTY VELTRUM_LAYERS)
  if(folder IN_LIST layers)
    message(FATAL_ERROR "veltrum_layer(${folder}): the library has a row already")
  endif()
  foreach(link IN LISTS arg_LINKS)
    if(NOT link MATCHES "::" AND NOT link IN_LIST layers)
      message(FATAL_ERROR "veltrum_layer(${folder}): ${link} is not a library of an earlier row")
    endif()
    get_property(link_kind GLOBAL PROPERTY VELTRUM_LAYER_KIND_${link})
    if(link_kind STREQUAL "MODULE")
      message(FATAL_ERROR "veltrum_layer(${folder}): ${link} is loaded at run time, not linked")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELTRUM_LAYERS ${folder})
  set_property(GLOBAL PROPERTY VELTRUM_LAYER_LINKS_${folder} ${arg_LINKS})
  if(arg_MODULE)
    set_property(GLOBAL PROPERTY VELTRUM_LAYER_KIND_${folder} MODULE)
  else()
    set_property(GLOBAL PROPERTY VELTRUM_LAYER_KIND_${folder} STATIC)
  endif()
endfunction()

# The target names of the links that the table gives a library.
function(veltrum_layer_link_targets folder out)
  get_property(links GLOBAL PROPERTY VELTRUM_LAYER_LINKS_${folder})
  set(targets "")
  foreach(link IN LISTS links)
    if(link MATCHES "::")
      list(APPEND targets ${link})
    else()
      list(APPEND targets veltrum_${link})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries that a library reaches through its links and theirs, itself included.
function(veltrum_layer_reach folder out)
  set(reach ${folder})
  set(next ${folder})
  while(next)
    list(POP_FRONT next current)
    get_property(links GLOBAL PROPERTY VELTRUM_LAYER_LINKS_${current})
    foreach(link IN LISTS links)
      if(NOT link MATCHES "::" AND NOT link IN_LIST reach)
        list(APPEND reach ${link})
        list(APPEND next ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# One library per folder, named veltrum_<folder>, linked as its row of the table says:
#   veltrum_add_library(folder SOURCES ...)
# Its public headers are <folder>/include/<folder>/*.h, included as "<folder>/Name.h"; they are
# seen only by what links the library, so that the link graph decides what each layer can see.
# Private headers sit beside the sources and are included by their bare name.
function(veltrum_add_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS OR "LINKS" IN_LIST arg_SOURCES)
    message(FATAL_ERROR "veltrum_add_library(${folder}) takes SOURCES only; a library's "
                        "links are its row in cmake/Layers.cmake")
  endif()
  get_property(layers GLOBAL PROPERTY VELTRUM_LAYERS)
  if(NOT folder IN_LIST layers)
    message(FATAL_ERROR "veltrum_add_library(${folder}): the library has no row in "
                        "cmake/Layers.cmake")
  endif()
  get_property(kind GLOBAL PROPERTY VELTRUM_LAYER_KIND_${folder})
  set(name veltrum_${folder})
  add_library(${name} ${kind} ${arg_SOURCES})
  file(GLOB public_headers CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/include/${folder}/*.h")
  target_sources(${name} PUBLIC FILE_SET HEADERS
    BASE_DIRS "${CMAKE_CURRENT_SOURCE_DIR}/include"
    FILES ${public_headers})
  veltrum_layer_link_targets(${folder} links)
  if(links)
    target_link_libraries(${name} PUBLIC ${links})
  endif()
  if(kind STREQUAL "MODULE")
    veltrum_module_properties(${folder})
  endif()
endfunction()

# A MODULE library is opened by the program the first time its feature is used, so that what it
# links is not loaded at start-up. It is built beside the program in the build tree, where the
# program looks first, and installed in <libexecdir>/veltrum (a folder of the program's own,
# which the loader of shared libraries never searches), named <folder>.so after its folder
# with "veltrum-" before it. Only the entries it marks for export are visible: the static
# libraries it links keep their symbols inside it.
set(VELTRUM_MODULE_BUILD_DIR "${PROJECT_BINARY_DIR}/app")
set(VELTRUM_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/veltrum")
# The installed modules' folder as the installed programs find it from their own.
file(RELATIVE_PATH VELTRUM_MODULE_DIR_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${VELTRUM_MODULE_INSTALL_DIR}")
function(veltrum_module_properties folder)
  set(name veltrum_${folder})
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "veltrum-${folder}"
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
# A test that calls GTEST_SKIP() shows as skipped in ctest: gtest_discover_tests gives each test
# the skip expression "[  SKIPPED ]", which the properties here leave in place.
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
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    # Listing the tests is part of the build; on a loaded machine, and in the sanitizers' build,
    # it takes longer than CMake's 5 seconds.
    gtest_discover_tests(${name} TEST_PREFIX "${arg_PREFIX}." NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
