cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake
# The product's folders include only the layers below them, and only the Win32
# layer sees the Windows headers and wchar_t:
#   entry (src/wmain.cpp) -> driver -> camera, appctl -> common -> block -> platform
#   (camera also calls the library's exports through foreign_call). The
#   installation doctor's logic (src/doctor) sees only the contracts; its
#   Win32 part (src/doctor/win32) adds winapi. The recorder (src/record) is
#   built the same way, and calls the library's exports through foreign_call.
#   The fault line (src/fault) is logic of its own; its Win32 part
#   (src/fault/win32), used by the entry, reads the run's note from the
#   platform interface.
# The stand-ins under testbed/ build on the toolkit, the contracts and the
# Win32 owners, never on the product's logic; camsub-host also writes the
# product's minidump of a hung run (src/fault/win32/minidump.h).
# Each rule: a folder (files directly in it), then the include prefixes that
# its files may use besides their own folder's, separated by commas.
set(rules
  "src|driver/,platform/,fault/win32/"
  "src/driver|camera/,appctl/,common/,block/,platform/platform.h,text/,orvizil/"
  "src/camera|common/,block/,platform/platform.h,foreign_call/,text/,orvizil/"
  "src/appctl|common/,block/,platform/platform.h,text/,orvizil/"
  "src/common|block/,platform/platform.h,text/,orvizil/"
  "src/block|platform/platform.h,orvizil/"
  "src/platform|"
  "src/platform/fake|platform/platform.h"
  "src/platform/win32|platform/platform.h,winapi/,orvizil/"
  "src/winapi|"
  "src/foreign_call|"
  "src/doctor|text/,orvizil/"
  "src/doctor/win32|doctor/,text/,winapi/,orvizil/"
  "src/record|foreign_call/,text/,orvizil/"
  "src/record/win32|record/,text/,winapi/,orvizil/"
  "src/text|"
  "src/fault|"
  "src/fault/win32|fault/,platform/platform.h,winapi/"
  "src/client|text/,orvizil/"
  "src/client/win32|client/,text/,winapi/,orvizil/"
  "testbed/toolkit|orvizil/,winapi/,text/,client/"
  "testbed/host|toolkit/,orvizil/,text/,fault/win32/minidump.h"
  "testbed/mainapp|toolkit/,orvizil/,winapi/"
  "testbed/camlib|toolkit/,orvizil/,winapi/"
  "testbed/desktop|winapi/")
set(windows_allowed "src;src/platform/win32;src/winapi;src/doctor/win32;src/record/win32;src/fault/win32;src/client/win32;testbed/toolkit;testbed/host;testbed/mainapp;testbed/camlib;testbed/desktop")

set(problems "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  string(REGEX REPLACE "^(src|testbed)/?" "" own "${folder}")
  if(own)
    list(APPEND allowed "${own}/")
  endif()
  file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.S")
  if(NOT files)
    list(APPEND problems "${folder}: no sources found; the rules are out of date")
  endif()
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" includes REGEX "^#include ")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([^\"]+)\"")
        set(included "${CMAKE_MATCH_1}")
        # A stand-in's own headers are named bare, from its own folder.
        set(ok FALSE)
        if(folder MATCHES "^testbed/" AND NOT included MATCHES "/" AND EXISTS "${SOURCE_DIR}/${folder}/${included}")
          set(ok TRUE)
        endif()
        foreach(prefix IN LISTS allowed)
          string(FIND "${included}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND problems "${shown} includes \"${included}\"")
        endif()
      elseif(line MATCHES "^#include <(windows|win[a-z0-9]*|shellapi|shlwapi)\\.h>" AND NOT folder IN_LIST windows_allowed)
        list(APPEND problems "${shown} includes <${CMAKE_MATCH_1}.h>")
      endif()
    endforeach()
    if(NOT folder IN_LIST windows_allowed)
      file(STRINGS "${file}" wide REGEX "wchar_t")
      if(wide)
        list(APPEND problems "${shown} uses wchar_t; the logic's texts are char16_t")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "every product folder includes only the layers below it")
