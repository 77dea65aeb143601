# The sources of the macOS backend. Kept apart from the target so that the compile check on other systems
# (tests/macos) reads the same list the Mac build compiles.
set(VANTREL_COCOA_SOURCES
  # the shell: application, window, web view, menu bar, About panel, and the string bridge
  application.mm
  app_delegate.mm
  window.mm
  web_view.mm
  shell_web_view.mm
  container_view.mm
  ui_delegate.mm
  child_watch.mm
  menu_bar.mm
  about_panel.mm
  assistive_technology.mm
  ns_string.mm
  # one folder per subsystem of the core (src/window/)
  navigation/navigation.mm
  bridge/page_bridge.mm
  recovery/load_recovery.mm
  recovery/routing_socket.mm
  recovery/content_process.mm
  notices/notice.mm
  sign_in/authentication.mm
  sign_in/client_certificate.mm
  sign_in/sign_in_popup.mm
  notifications/notifications.mm
)
list(TRANSFORM VANTREL_COCOA_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
