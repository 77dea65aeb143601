# Build settings: the dashboard address, the organisation's domain, the hosts of its identity provider
# whose sign-in pages load in the window, the label inside the identifier and, on Linux, the launcher for
# outside addresses. They are checked here, once, so that a wrong value stops the configure step with a
# message that names the setting and the rule it breaks, instead of producing a program that shows an
# empty window.
#
# The values are compiled into a small library of their own (vantrel_add_settings), so the core is built
# once and the product, demo and end-to-end programs differ only in the settings they link.

set(VANTREL_ALLOWED_DOMAIN "meridianwork.example" CACHE STRING "Organisation domain: hosts equal to it or under it load in the window")
set(VANTREL_DASHBOARD_URL "https://dashboard.meridianwork.example/" CACHE STRING "Start address of the window")
set(VANTREL_ORG_LABEL "meridianwork" CACHE STRING "Organisation label inside the identifier com.<label>.vantrel")
set(VANTREL_LAUNCHER "/usr/bin/xdg-open" CACHE STRING "Linux: program that opens outside addresses in the default browser")
set(VANTREL_NOTIFICATIONS "ask" CACHE STRING
  "Notifications and the badge from the organisation's pages: ask (pages may ask for permission) or off (denied, nothing shown)")
set_property(CACHE VANTREL_NOTIFICATIONS PROPERTY STRINGS ask off)
set(VANTREL_SIGN_IN_HOSTS "" CACHE STRING
  "Identity provider hosts whose https pages load in the window, a ;-list: host exactly, or .host for it and its sub-domains")

set(_VANTREL_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/build_config.cpp.in)

include(${CMAKE_CURRENT_LIST_DIR}/CheckSettings.cmake)

# vantrel_add_settings(TARGET URL DOMAIN LABEL LAUNCHER DEMO [MOCK_CAPTURE_DEVICES] [NOTIFICATIONS ask|off]
# [SIGN_IN_HOSTS host...]): a library holding one set of checked settings. MOCK_CAPTURE_DEVICES (end-to-end
# builds only) lets the engine's simulated camera and microphone stand in for devices a test machine does
# not have. NOTIFICATIONS defaults to ask.
function(vantrel_add_settings target url domain label launcher demo)
  cmake_parse_arguments(PARSE_ARGV 6 arg "MOCK_CAPTURE_DEVICES" "NOTIFICATIONS" "SIGN_IN_HOSTS")
  vantrel_check_settings("${url}" "${domain}" "${label}" "${launcher}" "${demo}")
  if(NOT DEFINED arg_NOTIFICATIONS AND NOT "NOTIFICATIONS" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    set(arg_NOTIFICATIONS ask)
  endif()
  vantrel_check_notifications("${arg_NOTIFICATIONS}")
  set(VANTREL_NOTIFICATIONS_OFF false)
  if(arg_NOTIFICATIONS STREQUAL "off")
    set(VANTREL_NOTIFICATIONS_OFF true)
  endif()
  vantrel_check_sign_in_hosts("${arg_SIGN_IN_HOSTS}" "${domain}")
  set(VANTREL_MOCK_CAPTURE_DEVICES false)
  if(arg_MOCK_CAPTURE_DEVICES)
    set(VANTREL_MOCK_CAPTURE_DEVICES true)
  endif()
  set(VANTREL_DASHBOARD_URL "${url}")
  set(VANTREL_ALLOWED_DOMAIN "${domain}")
  set(VANTREL_IDENTIFIER "com.${label}.vantrel")
  set(VANTREL_LAUNCHER "${launcher}")
  # Checked above: each entry is letters, digits, hyphens and dots, so it stands in a C++ literal as it is.
  # C++ has no empty array, so an empty list is an empty span.
  if(arg_SIGN_IN_HOSTS)
    list(JOIN arg_SIGN_IN_HOSTS "\", \"" items)
    set(VANTREL_SIGN_IN_HOSTS_DEFINITION
      "static constexpr std::string_view kSignInHostList[] = {\"${items}\"};\nconst std::span<const std::string_view> kSignInHosts{kSignInHostList};")
  else()
    set(VANTREL_SIGN_IN_HOSTS_DEFINITION "const std::span<const std::string_view> kSignInHosts{};")
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  configure_file(${_VANTREL_SETTINGS_TEMPLATE} ${out} @ONLY)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE vantrel_warnings)
endfunction()

vantrel_add_settings(vantrel_settings "${VANTREL_DASHBOARD_URL}" "${VANTREL_ALLOWED_DOMAIN}"
  "${VANTREL_ORG_LABEL}" "${VANTREL_LAUNCHER}" "${VANTREL_DEMO}" NOTIFICATIONS "${VANTREL_NOTIFICATIONS}"
  SIGN_IN_HOSTS ${VANTREL_SIGN_IN_HOSTS})
message(STATUS "Vantrel: com.${VANTREL_ORG_LABEL}.vantrel, dashboard ${VANTREL_DASHBOARD_URL}, domain ${VANTREL_ALLOWED_DOMAIN}")
if(VANTREL_SIGN_IN_HOSTS)
  list(JOIN VANTREL_SIGN_IN_HOSTS ", " _vantrel_sign_in)
  message(STATUS "Vantrel: sign-in pages (https) from ${_vantrel_sign_in}")
endif()
