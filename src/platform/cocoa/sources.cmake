# The sources of the macOS backend. Kept apart from the target so that the compile check on other systems
# (tests/macos) reads the same list the Mac build compiles.
set(VANTREL_COCOA_SOURCES
  application.mm
  app_delegate.mm
  window.mm
  web_view.mm
  shell_web_view.mm
  container_view.mm
  navigation.mm
  client_certificate.mm
  authentication.mm
  load_recovery.mm
  routing_socket.mm
  ui_delegate.mm
  sign_in_popup.mm
  content_process.mm
  child_watch.mm
  page_bridge.mm
  menu_bar.mm
  about_panel.mm
  ns_string.mm
  notice.mm
  notifications.mm
)
list(TRANSFORM VANTREL_COCOA_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
