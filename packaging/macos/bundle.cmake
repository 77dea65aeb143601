# vantrel_macos_bundle(TARGET): makes the program an application bundle, Vantrel.app, with its Info.plist,
# icon and a hardened-runtime signature carrying the camera and microphone entitlements.
#
# Called from the directory that creates TARGET (src/platform): CMake attaches a build step (the signature)
# only to a target of the calling directory.
#
# The minimum system is macOS 12.0: the media-capture permission answer (WKPermissionDecision) needs it;
# every other API used is older or checked at run time (@available, respondsToSelector:).
set(VANTREL_CODESIGN_IDENTITY "-" CACHE STRING
  "macOS: code-signing identity for the bundle (\"-\" signs ad hoc, for running on this Mac)")
find_program(VANTREL_CODESIGN codesign)

function(vantrel_macos_bundle target)
  set(VANTREL_BUNDLE_EXECUTABLE "Vantrel")
  set(VANTREL_IDENTIFIER "com.${VANTREL_ORG_LABEL}.vantrel")
  set(VANTREL_BUNDLE_VERSION "${PROJECT_VERSION}")
  if(CMAKE_OSX_DEPLOYMENT_TARGET)
    set(VANTREL_MACOS_MINIMUM "${CMAKE_OSX_DEPLOYMENT_TARGET}")
  else()
    set(VANTREL_MACOS_MINIMUM "12.0")
  endif()
  set(plist ${CMAKE_CURRENT_BINARY_DIR}/Info.plist)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.plist.in ${plist} @ONLY)

  set(icon ${PROJECT_SOURCE_DIR}/icons/icon.icns)
  target_sources(${target} PRIVATE ${icon})
  set_source_files_properties(${icon} TARGET_DIRECTORY ${target} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${plist}
    OUTPUT_NAME ${VANTREL_BUNDLE_EXECUTABLE})

  if(VANTREL_CODESIGN)
    # A Developer ID signature is notarised only with a secure timestamp; an ad-hoc one cannot carry one.
    set(timestamp "")
    if(NOT VANTREL_CODESIGN_IDENTITY STREQUAL "-")
      set(timestamp --timestamp)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VANTREL_CODESIGN} --force --options runtime ${timestamp}
              --entitlements ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vantrel.entitlements
              --sign "${VANTREL_CODESIGN_IDENTITY}" "$<TARGET_BUNDLE_DIR:${target}>"
      COMMENT "Signing Vantrel.app (hardened runtime)"
      VERBATIM)
  elseif(CMAKE_CROSSCOMPILING)
    # Built on another system (cmake/toolchains/macos-cross.cmake): the bundle is checked, never run.
    message(STATUS "Vantrel.app: not signed (no codesign on this system; signing needs a Mac)")
  else()
    message(FATAL_ERROR "codesign was not found: install Xcode or its command-line tools (xcode-select --install)")
  endif()
  install(TARGETS ${target} BUNDLE DESTINATION .)
endfunction()
