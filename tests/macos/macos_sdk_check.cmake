# The macOS compile check: sources compiled with -fsyntax-only for the Mac (arm64, the minimum system of the
# macos preset) against a macOS SDK sysroot, with the project's warnings as errors (WARNINGS: the Mac
# build's own, APIs newer than the minimum refused unless guarded among them).
#
#   cmake -DCOMPILER=clang++ -DSDK=<sysroot> -DTARGET=arm64-apple-macos12.0 -DWARNINGS=<flags, |-separated>
#         -DPROJECT_DIR=<source tree> -DBUILD_DIR=<build tree>
#         (-DMANIFEST=<macos_program_sources.cmake> | -DFAULTY_DIR=<dir>) -P macos_sdk_check.cmake
#
# MANIFEST: every source of the macOS program must compile without any diagnostic, every Objective-C++
# file must refuse to compile without ARC, and every web view a file makes must have link previews off (see
# link_preview_faults). The manifest lists the program's libraries and their sources as
# the build has them on this system; a source named *_linux.cpp stands for its *_macos.cpp sibling, the
# backend of this system for src/platform/cocoa, and every *.mm and *_macos.cpp under src/ is added even
# when no list names it yet.
# FAULTY_DIR: every file there must be reported, by the compiler or by the link-preview rule (a check that
# passes everything would pass them too).
#
# Without the sysroot the check prints "macOS SDK check skipped: ..." and ctest reports it as skipped.
cmake_minimum_required(VERSION 3.25)
foreach(var COMPILER SDK TARGET WARNINGS PROJECT_DIR BUILD_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "macos_sdk_check: ${var} is not set")
  endif()
endforeach()

if(NOT EXISTS "${SDK}/usr/include/c++/v1" OR NOT EXISTS "${SDK}/System/Library/Frameworks/AppKit.framework")
  message("macOS SDK check skipped: no macOS SDK sysroot at ${SDK} "
          "(set VANTREL_MACOS_SDK to one, for example ../shared/macos-sdk/MacOSX14.2.sdk beside the source tree)")
  return()
endif()
if(NOT EXISTS "${COMPILER}")
  find_program(found_compiler NAMES "${COMPILER}")
  if(NOT found_compiler)
    message(FATAL_ERROR "macos_sdk_check: the compiler ${COMPILER} was not found (install clang)")
  endif()
  set(COMPILER "${found_compiler}")
endif()

string(REPLACE "|" ";" warnings "${WARNINGS}")
# The macos preset builds Release, so assert() is compiled out there as it is here.
set(common -target ${TARGET} -isysroot ${SDK} -stdlib=libc++ -std=c++20 -fsyntax-only -DNDEBUG
  ${warnings} -Werror)
set(objcxx -x objective-c++ -fobjc-arc -fblocks
  -Wnullability-completeness -Wobjc-missing-super-calls -Wundeclared-selector)

# compile(<file> <result var> <extra args>...): rc 0 and no output at all counts as clean.
function(compile file out)
  set(language "")
  if(file MATCHES "\\.mm$")
    set(language ${objcxx})
  endif()
  execute_process(COMMAND "${COMPILER}" ${common} ${ARGN} ${language} "${file}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(rc EQUAL 0 AND "${stdout}${stderr}" STREQUAL "")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "exit ${rc}\n${stdout}${stderr}" PARENT_SCOPE)
  endif()
endfunction()

# link_preview_faults(<file> <result var>): the web views that <file> makes without turning link previews
# off, as text ("" when there are none). A link preview (force click, Look Up) shows the linked page in a
# web view of WebKit's own that has no navigation delegate, so no navigation rule applies to what it shows;
# WebKit's default is on. The rule is read from the text: each `<name> = [[<class> alloc] init...` of
# WKWebView or of a class declared here as its subclass needs `[<name> setAllowsLinkPreview:NO]` in the
# same file, and a web view made without a name to follow is a fault too.
function(link_preview_faults file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")  # a commented-out setting sets nothing
  # Square brackets would keep CMake from splitting the matches into a list: messages are read as <...>.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  set(classes WKWebView)
  foreach(declaring IN LISTS web_view_headers ITEMS "${file}")
    file(READ "${declaring}" declarations)
    string(REGEX MATCHALL "@interface +[A-Za-z_][A-Za-z0-9_]* *: *WKWebView[^A-Za-z0-9_]" subclasses
      "${declarations}")
    foreach(subclass IN LISTS subclasses)
      string(REGEX REPLACE "@interface +([A-Za-z_][A-Za-z0-9_]*).*" "\\1" subclass "${subclass}")
      list(APPEND classes ${subclass})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES classes)
  list(JOIN classes "|" class)
  set(faults "")
  string(REGEX MATCHALL "<<(${class}) +alloc>|<(${class}) +new>" made "${text}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]* *= *<<(${class}) +alloc> +init" named "${text}")
  list(LENGTH made made_count)
  list(LENGTH named named_count)
  if(made_count GREATER named_count)
    list(APPEND faults "a web view made without a name the rule can follow")
  endif()
  foreach(creation IN LISTS named)
    string(REGEX REPLACE "^([A-Za-z_][A-Za-z0-9_]*).*" "\\1" view "${creation}")
    if(NOT text MATCHES "<${view} +setAllowsLinkPreview: *NO *>")
      list(APPEND faults "${view}")
    endif()
  endforeach()
  if(faults)
    list(JOIN faults ", " faults)
    set(${out} "a web view made without link previews turned off ([<view> setAllowsLinkPreview:NO]): ${faults}"
      PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
# The backend's headers, where its WKWebView subclasses are declared.
file(GLOB_RECURSE web_view_headers "${PROJECT_DIR}/src/platform/cocoa/*.hpp")

set(failed "")

if(DEFINED FAULTY_DIR)
  file(GLOB files "${FAULTY_DIR}/*.mm" "${FAULTY_DIR}/*.cpp")
  list(SORT files)
  if(NOT files)
    message(FATAL_ERROR "macos_sdk_check: no faulty files in ${FAULTY_DIR}")
  endif()
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    compile("${file}" diagnostics)
    set(rule "")
    if(file MATCHES "\\.mm$")
      link_preview_faults("${file}" rule)
    endif()
    if(diagnostics STREQUAL "" AND rule STREQUAL "")
      message("FAIL ${name}: the fault was not reported")
      list(APPEND failed "${name}")
    elseif(diagnostics STREQUAL "")
      message("ok   ${name} (${rule})")
    else()
      string(REGEX MATCH "error: [^\n]*" first "${diagnostics}")
      message("ok   ${name} (${first})")
    endif()
  endforeach()
else()
  include("${MANIFEST}")
  # file -> include and definition flags of the library that compiles it
  set(checked "")
  foreach(unit IN LISTS UNITS)
    set(flags "")
    foreach(dir IN LISTS ${unit}_INCLUDES)
      # Only our own and generated headers: this system's toolkit and library directories have no
      # business in a Mac build.
      cmake_path(IS_PREFIX PROJECT_DIR "${dir}" NORMALIZE in_source)
      cmake_path(IS_PREFIX BUILD_DIR "${dir}" NORMALIZE in_build)
      if(in_source OR in_build)
        list(APPEND flags "-I${dir}")
      endif()
    endforeach()
    foreach(definition IN LISTS ${unit}_DEFINES)
      list(APPEND flags "-D${definition}")
    endforeach()
    foreach(source IN LISTS ${unit}_SOURCES)
      if(NOT source MATCHES "\\.(cpp|cc|cxx|mm)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${${unit}_DIR}" NORMALIZE)
      if(source MATCHES "_linux\\.cpp$")
        string(REGEX REPLACE "_linux\\.cpp$" "_macos.cpp" source "${source}")
        if(NOT EXISTS "${source}")
          message("FAIL ${source}: a Linux-only source has no macOS counterpart")
          list(APPEND failed "${source}")
          continue()
        endif()
      endif()
      if(NOT source IN_LIST checked)
        list(APPEND checked "${source}")
        set(flags_of_${source} ${flags})
      endif()
    endforeach()
  endforeach()
  if(NOT checked)
    message(FATAL_ERROR "macos_sdk_check: the manifest ${MANIFEST} lists no sources")
  endif()

  # The backend's own list, and whatever macOS-only file exists: with our headers and the generated ones.
  include("${PROJECT_DIR}/src/platform/cocoa/sources.cmake")
  file(GLOB_RECURSE extra "${PROJECT_DIR}/src/*.mm" "${PROJECT_DIR}/src/*_macos.cpp")
  # A backend file missing from the list would be checked here but never built on a Mac.
  file(GLOB_RECURSE backend "${PROJECT_DIR}/src/platform/cocoa/*.mm")
  foreach(source IN LISTS backend)
    if(NOT source IN_LIST VANTREL_COCOA_SOURCES)
      file(RELATIVE_PATH name "${PROJECT_DIR}" "${source}")
      message("FAIL ${name}: not in src/platform/cocoa/sources.cmake, so the Mac build does not compile it")
      list(APPEND failed "${name}")
    endif()
  endforeach()
  foreach(source IN LISTS VANTREL_COCOA_SOURCES extra)
    cmake_path(NORMAL_PATH source)
    if(NOT source IN_LIST checked)
      list(APPEND checked "${source}")
      set(flags_of_${source} "-I${PROJECT_DIR}/src" "-I${BUILD_DIR}/generated")
    endif()
  endforeach()

  list(SORT checked)
  # The files are compiled a few at a time (one process per core); only a batch with any diagnostic is
  # compiled again file by file, so that each diagnostic is reported with its own file.
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(batch "")
  set(unclean "")
  list(LENGTH checked total)
  set(index 0)
  foreach(source IN LISTS checked)
    math(EXPR index "${index} + 1")
    if(EXISTS "${source}")
      list(APPEND batch "${source}")
    endif()
    list(LENGTH batch size)
    if(size LESS cores AND index LESS total)
      continue()
    endif()
    set(commands "")
    foreach(file IN LISTS batch)
      set(language "")
      if(file MATCHES "\\.mm$")
        set(language ${objcxx})
      endif()
      list(APPEND commands COMMAND "${COMPILER}" ${common} ${flags_of_${file}} ${language} "${file}")
    endforeach()
    if(commands)
      execute_process(${commands} RESULTS_VARIABLE results OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
      string(REGEX MATCH "[^0;]" any_failed "${results}")
      if(any_failed OR NOT "${stdout}${stderr}" STREQUAL "")
        list(APPEND unclean ${batch})
      endif()
    endif()
    set(batch "")
  endforeach()

  foreach(source IN LISTS checked)
    file(RELATIVE_PATH name "${PROJECT_DIR}" "${source}")
    if(name MATCHES "^\\.\\./")
      set(name "${source}")
    endif()
    if(NOT EXISTS "${source}")
      message("FAIL ${name}: missing (generated sources appear when the build has run)")
      list(APPEND failed "${name}")
      continue()
    endif()
    if(source IN_LIST unclean)
      compile("${source}" diagnostics ${flags_of_${source}})
      if(NOT diagnostics STREQUAL "")
        message("FAIL ${name}\n${diagnostics}")
        list(APPEND failed "${name}")
        continue()
      endif()
    endif()
    if(source MATCHES "\\.mm$")
      link_preview_faults("${source}" rule)
      if(NOT rule STREQUAL "")
        message("FAIL ${name}: ${rule}")
        list(APPEND failed "${name}")
        continue()
      endif()
      # Every Objective-C++ file guards against a build without ARC: without it, it must stop with an error.
      execute_process(COMMAND "${COMPILER}" -target ${TARGET} -isysroot ${SDK} -stdlib=libc++ -std=c++20
        -fsyntax-only -x objective-c++ -fblocks -Wfatal-errors ${flags_of_${source}} "${source}"
        RESULT_VARIABLE no_arc_rc OUTPUT_QUIET ERROR_QUIET)
      if(no_arc_rc EQUAL 0)
        message("FAIL ${name}: compiles without -fobjc-arc (it needs an #error guard)")
        list(APPEND failed "${name}")
        continue()
      endif()
    endif()
    message("ok   ${name}")
  endforeach()
  list(LENGTH checked count)
  message("${count} sources of the macOS program checked against ${SDK}")
endif()

if(failed)
  list(LENGTH failed count)
  message(FATAL_ERROR "macos_sdk_check: ${count} file(s) failed: ${failed}")
endif()
