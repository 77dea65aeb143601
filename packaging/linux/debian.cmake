# The Debian package of the Linux install layout, made by CPack (`cpack -G DEB`, or `make package` at the
# top, which builds with the distribution's hardening flags first). The package is named after the
# organisation label, as the installed files are, so two organisations' packages install side by side.
#
# Depends: what dpkg-shlibdeps finds for the program's shared libraries, the package of the configured
# launcher for outside addresses, and the fixed list VANTREL_PACKAGE_DEPENDS.

# Fixed run-time dependencies beyond the shared libraries and the launcher: Debian relations, a ;-list
# (for example "hunspell-en-us" or "fonts-noto-core | fonts-dejavu-core").
set(VANTREL_PACKAGE_DEPENDS "" CACHE STRING "Linux package: further Depends, a ;-list of Debian relations")
# The package holding VANTREL_LAUNCHER. Empty: looked up with dpkg -S when the package is made.
set(VANTREL_LAUNCHER_PACKAGE "" CACHE STRING
  "Linux package: the Debian package that provides VANTREL_LAUNCHER (empty: found with dpkg -S)")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${VANTREL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VANTREL_PACKAGE_VENDOR}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_NAME "${VANTREL_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTREL_DASHBOARD_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The system's proxy settings are read through GIO's proxy module (glib-networking); a proxy
# auto-configuration file (PAC) is run only by libproxy's plugin for it, and without that plugin such a
# file is silently ignored and every address goes direct.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "glib-networking, libproxy1-plugin-webkit")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis, then the extended description, which CPack indents; lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VANTREL_ALLOWED_DOMAIN} dashboard in a window of its own")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vantrel shows the dashboard of ${VANTREL_ALLOWED_DOMAIN}
in a native window. It keeps you signed in across restarts, sends every
outside link to your default browser and never shows anything outside
${VANTREL_ALLOWED_DOMAIN}.")

# The launcher's package and the fixed list are settled when the package is made (cpack reads this file
# then), because dpkg -S knows only what is installed on the machine that makes it.
set(VANTREL_LAUNCHER_FOR_PACKAGE "${VANTREL_LAUNCHER}")
# Spell checking while typing needs a dictionary for the engine's spell checker; US English is the one
# the program falls back to when the user's languages have none. Added before the organisation's list.
set(_vantrel_setting_depends "${VANTREL_PACKAGE_DEPENDS}")
set(VANTREL_PACKAGE_DEPENDS "hunspell-en-us | hunspell-dictionary" ${_vantrel_setting_depends})
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_debian.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/cpack_debian.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_debian.cmake)
unset(VANTREL_PACKAGE_DEPENDS)  # the cache entry, the setting as given, again

# The AppArmor profile that lets the program create user namespaces for the engine's sandbox where
# AppArmor restricts them (Ubuntu 24.04 and later), with the scripts that load it only where AppArmor
# reads it (see apparmor-profile.in). The package build turns it on: a plain `cmake --install` puts
# nothing in /etc, since without the scripts an older AppArmor would fail to load every profile at boot.
option(VANTREL_APPARMOR_PROFILE "Linux package: ship the AppArmor profile and the scripts that load it" OFF)
if(VANTREL_APPARMOR_PROFILE)
  set(VANTREL_APPARMOR_PROGRAM_PATH "${CMAKE_INSTALL_FULL_BINDIR}/${VANTREL_PROGRAM_NAME}")
  set(_control ${CMAKE_CURRENT_BINARY_DIR}/linux/control)
  set(_profile ${CMAKE_CURRENT_BINARY_DIR}/linux/${VANTREL_PROGRAM_NAME}.apparmor)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/apparmor-profile.in ${_profile} @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/postinst.in ${_control}/postinst @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/postrm.in ${_control}/postrm @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(WRITE ${_control}/conffiles "/etc/apparmor.d/${VANTREL_PROGRAM_NAME}\n")
  # Installing AppArmor later (or a newer one) runs the post-installation script again.
  file(WRITE ${_control}/triggers "interest-noawait /sbin/apparmor_parser\ninterest-noawait /usr/sbin/apparmor_parser\n")
  # AppArmor reads profiles from /etc/apparmor.d whatever the prefix.
  install(FILES ${_profile} DESTINATION /etc/apparmor.d RENAME ${VANTREL_PROGRAM_NAME})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${_control}/postinst ${_control}/postrm ${_control}/conffiles ${_control}/triggers)
endif()

set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/_CPack_Packages_root")
include(CPack)
