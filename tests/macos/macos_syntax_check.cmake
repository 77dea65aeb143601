# The macOS syntax check: every Objective-C++ file of a directory is compiled with -fsyntax-only against
# our own declarations of the AppKit/WebKit/Foundation subset (tests/macos_sdk_decls), ARC on.
#
#   cmake -DCOMPILER=clang++ -DSOURCE_DIR=<src> -DFILES_DIR=<dir of .mm> -DDECLS_DIR=<decls>
#         [-DEXPECT=clean|faulty] -P macos_syntax_check.cmake
#
# EXPECT=clean (the default): every file must compile without any diagnostic, and must refuse to build
# without ARC. EXPECT=faulty: every file must produce at least one error; this keeps the check honest
# (a check that passes everything would pass the faulty fixtures too).
foreach(var COMPILER SOURCE_DIR FILES_DIR DECLS_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "macos_syntax_check: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED EXPECT)
  set(EXPECT clean)
endif()
if(NOT EXISTS "${COMPILER}")
  find_program(found_compiler NAMES "${COMPILER}")
  if(NOT found_compiler)
    message(FATAL_ERROR "macos_syntax_check: the compiler ${COMPILER} was not found (install clang)")
  endif()
  set(COMPILER "${found_compiler}")
endif()

get_filename_component(FILES_DIR "${FILES_DIR}" ABSOLUTE)
file(GLOB files "${FILES_DIR}/*.mm")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "macos_syntax_check: no .mm files in ${FILES_DIR}")
endif()

set(flags
  -std=c++20 -fsyntax-only -x objective-c++ -fobjc-arc -fblocks -fobjc-runtime=macosx-14.0
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Werror
  -Wnullability-completeness -Wobjc-missing-super-calls -Wundeclared-selector
  -I "${DECLS_DIR}" -I "${SOURCE_DIR}")

set(failed "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH name "${FILES_DIR}" "${file}")
  execute_process(COMMAND "${COMPILER}" ${flags} "${file}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(diagnostics "${out}${err}")
  if(EXPECT STREQUAL "clean")
    if(NOT rc EQUAL 0 OR NOT diagnostics STREQUAL "")
      message("FAIL ${name}\n${diagnostics}")
      list(APPEND failed "${name}")
      continue()
    endif()
    # Every file guards against a build without ARC: compiled without it, it must stop with an error.
    execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only -x objective-c++ -fblocks -Wfatal-errors
      -fobjc-runtime=macosx-14.0 -I "${DECLS_DIR}" -I "${SOURCE_DIR}" "${file}"
      RESULT_VARIABLE no_arc_rc OUTPUT_QUIET ERROR_QUIET)
    if(no_arc_rc EQUAL 0)
      message("FAIL ${name}: compiles without -fobjc-arc (it needs an #error guard)")
      list(APPEND failed "${name}")
      continue()
    endif()
    message("ok   ${name}")
  else()
    if(rc EQUAL 0 AND diagnostics STREQUAL "")
      message("FAIL ${name}: the fault was not reported")
      list(APPEND failed "${name}")
    else()
      message("ok   ${name} (fault reported)")
    endif()
  endif()
endforeach()

if(failed)
  list(LENGTH failed count)
  message(FATAL_ERROR "macos_syntax_check (${EXPECT}): ${count} file(s) failed: ${failed}")
endif()
