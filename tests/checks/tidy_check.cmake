# Runs clang-tidy (.clang-tidy) over the core's sources with the build's compile commands.
# Usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P tidy_check.cmake
file(GLOB_RECURSE files ${SOURCE_DIR}/src/app/*.cpp ${SOURCE_DIR}/src/window/*.cpp ${SOURCE_DIR}/src/menu/*.cpp
  ${SOURCE_DIR}/src/url/*.cpp ${SOURCE_DIR}/tools/navigation_probe/*.cpp)
list(FILTER files EXCLUDE REGEX "_tables\\.cpp$")
execute_process(COMMAND clang-tidy -p ${BUILD_DIR} --quiet ${files} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message("${out}")
  message(FATAL_ERROR "clang-tidy reported the problems above")
endif()
