# One place for the warning set, applied to every target of ours through this interface library. The macOS
# compile check (tests/macos) passes the same lists to its compiler, so the lists are variables.
set(VANTREL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
# On macOS an API newer than the minimum system must be guarded (@available), or the program would stop on
# an older system the moment it calls it.
set(VANTREL_MACOS_AVAILABILITY_FLAGS -Wunguarded-availability-new -Werror=unguarded-availability)
add_library(vantrel_warnings INTERFACE)
target_compile_options(vantrel_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX,OBJCXX>:${VANTREL_WARNING_FLAGS}>")
if(APPLE)
  target_compile_options(vantrel_warnings INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX,OBJCXX>:${VANTREL_MACOS_AVAILABILITY_FLAGS}>")
endif()
if(VANTREL_WERROR)
  target_compile_options(vantrel_warnings INTERFACE -Werror)
endif()
