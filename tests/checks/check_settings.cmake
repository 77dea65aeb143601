# Script mode: checks one set of build settings and fails as the configure step would.
# Usage: cmake -DURL=... -DDOMAIN=... -DLABEL=... -DLAUNCHER=... -DDEMO=ON|OFF [-DSIGN_IN_HOSTS=a;b] [-DNOTIFICATIONS=ask|off] -P check_settings.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckSettings.cmake)
vantrel_check_settings("${URL}" "${DOMAIN}" "${LABEL}" "${LAUNCHER}" "${DEMO}")
vantrel_check_sign_in_hosts("${SIGN_IN_HOSTS}" "${DOMAIN}")
if(NOT DEFINED NOTIFICATIONS)
  set(NOTIFICATIONS ask)
endif()
vantrel_check_notifications("${NOTIFICATIONS}")
