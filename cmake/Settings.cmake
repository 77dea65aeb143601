# Build settings: the dashboard address, the organisation's domain, the label inside the identifier and,
# on Linux, the launcher for outside addresses. They are checked here, once, so that a wrong value stops
# the configure step with a message that names the setting and the rule it breaks, instead of producing a
# program that shows an empty window.
#
# The values are compiled into a small library of their own (vantrel_add_settings), so the core is built
# once and the product, demo and end-to-end programs differ only in the settings they link.

set(VANTREL_ALLOWED_DOMAIN "meridianwork.example" CACHE STRING "Organisation domain: hosts equal to it or under it load in the window")
set(VANTREL_DASHBOARD_URL "https://dashboard.meridianwork.example/" CACHE STRING "Start address of the window")
set(VANTREL_ORG_LABEL "meridianwork" CACHE STRING "Organisation label inside the identifier com.<label>.vantrel")
set(VANTREL_LAUNCHER "/usr/bin/xdg-open" CACHE STRING "Linux: program that opens outside addresses in the default browser")

set(_VANTREL_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/build_config.cpp.in)

include(${CMAKE_CURRENT_LIST_DIR}/CheckSettings.cmake)

# vantrel_add_settings(TARGET URL DOMAIN LABEL LAUNCHER DEMO [MOCK_CAPTURE_DEVICES]): a library holding one
# set of checked settings. MOCK_CAPTURE_DEVICES (end-to-end builds only) lets the engine's simulated camera
# and microphone stand in for devices a test machine does not have.
function(vantrel_add_settings target url domain label launcher demo)
  cmake_parse_arguments(PARSE_ARGV 6 arg "MOCK_CAPTURE_DEVICES" "" "")
  vantrel_check_settings("${url}" "${domain}" "${label}" "${launcher}" "${demo}")
  set(VANTREL_MOCK_CAPTURE_DEVICES false)
  if(arg_MOCK_CAPTURE_DEVICES)
    set(VANTREL_MOCK_CAPTURE_DEVICES true)
  endif()
  set(VANTREL_DASHBOARD_URL "${url}")
  set(VANTREL_ALLOWED_DOMAIN "${domain}")
  set(VANTREL_IDENTIFIER "com.${label}.vantrel")
  set(VANTREL_LAUNCHER "${launcher}")
  set(out ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  configure_file(${_VANTREL_SETTINGS_TEMPLATE} ${out} @ONLY)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE vantrel_warnings)
endfunction()

vantrel_add_settings(vantrel_settings "${VANTREL_DASHBOARD_URL}" "${VANTREL_ALLOWED_DOMAIN}"
  "${VANTREL_ORG_LABEL}" "${VANTREL_LAUNCHER}" "${VANTREL_DEMO}")
message(STATUS "Vantrel: com.${VANTREL_ORG_LABEL}.vantrel, dashboard ${VANTREL_DASHBOARD_URL}, domain ${VANTREL_ALLOWED_DOMAIN}")
