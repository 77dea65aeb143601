# Fails when a C++ source of the project is not formatted as .clang-format says.
# Usage: cmake -DSOURCE_DIR=... -P format_check.cmake
file(GLOB_RECURSE files
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.mm
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.hpp ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/bench/*.cpp)
list(FILTER files EXCLUDE REGEX "_tables\\.cpp$")
execute_process(COMMAND clang-format --dry-run -Werror ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang-format: the files above need `clang-format -i`")
endif()
