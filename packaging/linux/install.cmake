# The Linux install layout. Every installed name follows from the organisation label, so the builds of
# two organisations install side by side: the program is vantrel-<label>, and the desktop entry, the
# AppStream metadata and the icons are named after the identifier com.<label>.vantrel.
include(GNUInstallDirs)

set(VANTREL_PROGRAM_NAME "vantrel-${VANTREL_ORG_LABEL}")
set(VANTREL_PACKAGE_NAME "vantrel-${VANTREL_ORG_LABEL}")
string(TOUPPER "${VANTREL_PROGRAM_NAME}" VANTREL_PROGRAM_NAME_UPPER)

# Who builds and ships the package. Organisations set their own; the defaults name the domain.
set(VANTREL_PACKAGE_MAINTAINER "Vantrel packagers <vantrel@${VANTREL_ALLOWED_DOMAIN}>" CACHE STRING
  "Linux package: the Maintainer, \"Name <address>\"")
set(VANTREL_PACKAGE_VENDOR "${VANTREL_ALLOWED_DOMAIN}" CACHE STRING
  "Linux package: who ships it, shown by software centres")
set(VANTREL_PACKAGE_LICENSE "LicenseRef-proprietary" CACHE STRING
  "Linux package: the licence, an SPDX expression (LicenseRef-... for your own terms)")
set(VANTREL_PACKAGE_LICENSE_TEXT
  "Distributed by ${VANTREL_ALLOWED_DOMAIN} to its own users; no other licence is granted." CACHE STRING
  "Linux package: the licence's text in the copyright file, one paragraph")
# The release date of the changelog, the metadata and the manual page: fixed per build directory, so a
# rebuild makes the same files. SOURCE_DATE_EPOCH, when set, gives it (reproducible builds).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_vantrel_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  string(TIMESTAMP _vantrel_epoch "%s" UTC)
endif()
set(VANTREL_RELEASE_EPOCH "${_vantrel_epoch}" CACHE STRING "Linux package: release time, seconds since 1970 (UTC)")
execute_process(COMMAND date -u -d "@${VANTREL_RELEASE_EPOCH}" +%Y-%m-%d
  OUTPUT_VARIABLE VANTREL_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND env LC_ALL=C date -u -R -d "@${VANTREL_RELEASE_EPOCH}"
  OUTPUT_VARIABLE VANTREL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(SUBSTRING "${VANTREL_RELEASE_DATE}" 0 4 _vantrel_year)
set(VANTREL_PACKAGE_COPYRIGHT "${_vantrel_year} the Vantrel authors" CACHE STRING
  "Linux package: the Copyright line of the copyright file (years and holders)")

if(NOT VANTREL_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<> @]+@[^<> @]+>$")
  message(FATAL_ERROR "Build setting VANTREL_PACKAGE_MAINTAINER = \"${VANTREL_PACKAGE_MAINTAINER}\" is invalid: "
    "it must be a name and an address, \"Name <someone@example.org>\"")
endif()
foreach(_var VANTREL_PACKAGE_VENDOR VANTREL_PACKAGE_COPYRIGHT VANTREL_PACKAGE_LICENSE VANTREL_PACKAGE_LICENSE_TEXT)
  if("${${_var}}" STREQUAL "" OR "${${_var}}" MATCHES "[\n<>&]")
    message(FATAL_ERROR "Build setting ${_var} = \"${${_var}}\" is invalid: it must be one non-empty line without <, > or &")
  endif()
endforeach()

set(_gen ${CMAKE_CURRENT_BINARY_DIR}/linux)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${VANTREL_PACKAGE_NAME})
configure_file(linux/vantrel.desktop.in ${_gen}/${VANTREL_IDENTIFIER}.desktop @ONLY)
configure_file(linux/vantrel.metainfo.xml.in ${_gen}/${VANTREL_IDENTIFIER}.metainfo.xml @ONLY)
configure_file(linux/copyright.in ${_gen}/copyright @ONLY)
configure_file(linux/changelog.in ${_gen}/changelog @ONLY)
configure_file(linux/vantrel.1.in ${_gen}/${VANTREL_PROGRAM_NAME}.1 @ONLY)

# Debian ships the changelog and manual pages compressed with gzip -9n (no name, no time stamp).
set(_compressed "")
foreach(_file changelog ${VANTREL_PROGRAM_NAME}.1)
  add_custom_command(OUTPUT ${_gen}/${_file}.gz
    COMMAND gzip -9nc ${_gen}/${_file} > ${_gen}/${_file}.gz
    DEPENDS ${_gen}/${_file} VERBATIM)
  list(APPEND _compressed ${_gen}/${_file}.gz)
endforeach()
add_custom_target(vantrel_linux_docs ALL DEPENDS ${_compressed})

# The program keeps its build-tree name; it is installed under the per-organisation name.
install(PROGRAMS $<TARGET_FILE:vantrel> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${VANTREL_PROGRAM_NAME})
install(FILES ${_gen}/${VANTREL_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_gen}/${VANTREL_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps RENAME ${VANTREL_IDENTIFIER}.png)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/hicolor/${_size}x${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME ${VANTREL_IDENTIFIER}.png)
endforeach()
install(FILES ${_gen}/${VANTREL_PROGRAM_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_gen}/copyright ${_gen}/changelog.gz DESTINATION ${_doc})
