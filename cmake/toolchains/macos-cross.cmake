# Builds the macOS program (arm64, AppKit + WebKit) on Linux with Debian's clang and lld against a macOS SDK
# sysroot, so that every CI run configures, compiles, links and bundles the Mac build from the same CMake
# files a Mac uses. Used by the macos-cross preset:
#
#   cmake --preset macos-cross [-DVANTREL_MACOS_SDK=<path to MacOSX*.sdk>]
#
# The target and the minimum system come from the preset's CMAKE_OSX_ARCHITECTURES and
# CMAKE_OSX_DEPLOYMENT_TARGET, as on a Mac. What differs from a Mac build is only what Linux lacks: no
# `codesign` (the bundle is left unsigned, see packaging/macos/bundle.cmake) and no Darwin build of clang's
# runtime library (see VANTREL_MACOS_CROSS_RUNTIME_STANDIN below).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)

# The SDK is a cache variable so that a checkout elsewhere can point at its own copy. The default is the
# sysroot kept beside the source tree. A toolchain file is read before the project's cache exists on the
# first run, so the default is set here and the cache entry keeps whatever the user gave.
get_filename_component(_vantrel_shared "${CMAKE_CURRENT_LIST_DIR}/../../../shared" ABSOLUTE)
set(VANTREL_MACOS_SDK "${_vantrel_shared}/macos-sdk/MacOSX14.2.sdk" CACHE PATH
  "The macOS SDK sysroot the macOS program is built against on Linux")
# The compiler checks read this file again in projects of their own: they get the user's choice too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_MACOS_SDK)
if(NOT EXISTS "${VANTREL_MACOS_SDK}/SDKSettings.json")
  message(FATAL_ERROR "No macOS SDK at VANTREL_MACOS_SDK=${VANTREL_MACOS_SDK}: "
                      "set it to a MacOSX*.sdk sysroot (one with usr/lib/*.tbd stubs, to link)")
endif()
# The compiler checks (try_compile) inherit the sysroot the main project chose; only that one makes it.
# (This file is read again for each language the project enables; the view is made on the first read.)
get_property(_vantrel_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
get_property(_vantrel_view_made GLOBAL PROPERTY VANTREL_MACOS_SDK_VIEW_MADE)
if(_vantrel_view_made)
  # CMAKE_OSX_SYSROOT is already in the cache.
elseif(NOT _vantrel_in_try_compile)
  set_property(GLOBAL PROPERTY VANTREL_MACOS_SDK_VIEW_MADE TRUE)
  include("${CMAKE_CURRENT_LIST_DIR}/macos_sdk_links.cmake")
  get_filename_component(_vantrel_sdk_name "${VANTREL_MACOS_SDK}" NAME)
  vantrel_macos_link_view("${VANTREL_MACOS_SDK}" "${CMAKE_BINARY_DIR}/macos-sdk-view/${_vantrel_sdk_name}"
                          _vantrel_sysroot)
  set(CMAKE_OSX_SYSROOT "${_vantrel_sysroot}" CACHE PATH "" FORCE)
elseif(NOT CMAKE_OSX_SYSROOT)
  set(CMAKE_OSX_SYSROOT "${VANTREL_MACOS_SDK}")
endif()

if(NOT CMAKE_OSX_ARCHITECTURES)
  set(CMAKE_OSX_ARCHITECTURES arm64)
endif()
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  set(CMAKE_OSX_DEPLOYMENT_TARGET 12.0)
endif()
set(_vantrel_target "${CMAKE_OSX_ARCHITECTURES}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET}")

# Full paths: CMake would otherwise look for Apple's tool names (and find none, or the host's). Debian keeps
# each LLVM release's tools under their own names in /usr/lib/llvm-<version>/bin and puts only some of them
# on the PATH (with a -<version> suffix, llvm-install-name-tool among them): the newest release installed
# is looked in first, then the PATH.
file(GLOB _vantrel_llvm_hints LIST_DIRECTORIES true /usr/lib/llvm-*/bin)
list(SORT _vantrel_llvm_hints COMPARE NATURAL ORDER DESCENDING)
find_program(VANTREL_CROSS_CLANG NAMES clang HINTS ${_vantrel_llvm_hints} REQUIRED)
find_program(VANTREL_CROSS_CLANGXX NAMES clang++ HINTS ${_vantrel_llvm_hints} REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar HINTS ${_vantrel_llvm_hints} REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib HINTS ${_vantrel_llvm_hints} REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool HINTS ${_vantrel_llvm_hints} REQUIRED)

foreach(lang C CXX OBJC OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET "${_vantrel_target}")
endforeach()
set(CMAKE_C_COMPILER "${VANTREL_CROSS_CLANG}")
set(CMAKE_OBJC_COMPILER "${VANTREL_CROSS_CLANG}")
set(CMAKE_CXX_COMPILER "${VANTREL_CROSS_CLANGXX}")
set(CMAKE_OBJCXX_COMPILER "${VANTREL_CROSS_CLANGXX}")

# Apple's clang uses the SDK's libc++; Debian's defaults to libstdc++ even for a Darwin target. The linker
# is lld's Mach-O flavour (ld64.lld), as Apple's ld64 is not available here.
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_OBJCXX_FLAGS_INIT "-stdlib=libc++")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -stdlib=libc++")
endforeach()

# A test program cannot be linked before the project has had its say (the runtime stand-in below), and
# none could run here anyway: CMake's compiler checks build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH "${VANTREL_MACOS_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Clang compiles `@available` into a call to __isPlatformVersionAtLeast, which Apple's clang links from its
# own runtime library (libclang_rt.osx.a). Debian's clang ships no Darwin build of it, so the cross-build
# links a stand-in (cmake/toolchains/macos_runtime_standin.c) into every program. The stand-in is only ever
# linked, never run; the Mac build has no such variable and never gets it.
set(VANTREL_MACOS_CROSS_RUNTIME_STANDIN "${CMAKE_CURRENT_LIST_DIR}/macos_runtime_standin.c")
