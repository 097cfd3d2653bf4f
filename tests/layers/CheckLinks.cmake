# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the links of one library, as the configured tree holds them, with its row of the
# table of layers:  cmake -D LINKS=<file written at configure time> -P CheckLinks.cmake
# LINK_LIBRARIES holds every link, INTERFACE_LINK_LIBRARIES what users of the library inherit;
# a private link shows in the first and, for a static library, as $<LINK_ONLY:...> in the
# second. Both must be the row's links, no more and no fewer.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${LINKS}")
  message(FATAL_ERROR "${LINKS} is missing: configure the build tree again")
endif()
include("${LINKS}")

set(faults "")
foreach(link IN LISTS linked)
  if(NOT link IN_LIST allowed)
    list(APPEND faults "  ${target} links ${link}, which its row does not allow")
  endif()
endforeach()
foreach(link IN LISTS interface)
  if(link MATCHES "^\\$<LINK_ONLY:(.*)>$")
    if(NOT CMAKE_MATCH_1 IN_LIST linked)
      list(APPEND faults "  ${target} links ${CMAKE_MATCH_1} privately, which its row does not allow")
    endif()
  elseif(NOT link IN_LIST allowed)
    list(APPEND faults "  ${target} passes on ${link}, which its row does not allow")
  endif()
endforeach()
foreach(link IN LISTS allowed)
  if(NOT link IN_LIST linked OR NOT link IN_LIST interface)
    list(APPEND faults "  ${target} does not link ${link} publicly, as its row says")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Links outside the table of layers:\n${text}")
endif()
message(STATUS "${target} links ${allowed}")
