# Fails when a C++ source of the project is not formatted as .clang-format says.
# Usage: cmake -DSOURCE_DIR=... -P format_check.cmake
# The verdict is the same with Debian 12's clang-format (14) and Debian 13's (19). Where the two format a
# construct differently, the sources use a form both leave alone: `struct stat st = {};` rather than
# `st {}`, and a pointer-to-member type through an alias (`using List = T Class::*;`) rather than spelled
# in a declaration.
file(GLOB_RECURSE files
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.mm
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.hpp ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/bench/*.cpp)
list(FILTER files EXCLUDE REGEX "_tables\\.cpp$")
execute_process(COMMAND clang-format --dry-run -Werror ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang-format: the files above need `clang-format -i`")
endif()
