# One place for the warning set, applied to every target of ours through this interface library. The macOS
# compile check (tests/macos) passes the same list to its compiler, so the list is a variable.
set(VANTREL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
add_library(vantrel_warnings INTERFACE)
target_compile_options(vantrel_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX,OBJCXX>:${VANTREL_WARNING_FLAGS}>")
if(VANTREL_WERROR)
  target_compile_options(vantrel_warnings INTERFACE -Werror)
endif()
