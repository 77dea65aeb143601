// The launch smoke test's view of a running application, by process id:
//   app_probe window <pid>                 exit 0 when the process has a normal window on screen
//   app_probe quit <pid>                   asks the application to quit, as the Dock's Quit does
// Through the accessibility interface (the probe needs accessibility access; `trusted` says whether it has
// it):
//   app_probe trusted                      exit 0 when this process may use the accessibility interface
//   app_probe press <pid> <text> <secs>    presses the page's link whose text is <text>, waiting up to
//                                          <secs> for the page to show it
//   app_probe answers <pid> <secs> <max>   asks the application for its window's title again and again
//                                          for <secs> seconds; fails when one answer takes longer than <max>
//                                          seconds (a window whose main thread waits answers nothing)
//   app_probe notice <pid> <secs>          waits up to <secs> for the notice bar, prints its frame and the
//                                          window's, and fails unless the bar lies inside the window below
//                                          the title bar (where its buttons are: the close, minimise and
//                                          zoom buttons)
//   app_probe menus <pid>                  prints the titles of the menu bar's menus, one a line
// Window owners and layers need no screen-recording permission; only window titles would.
import AppKit
import ApplicationServices
import CoreGraphics
import Foundation

func fail(_ message: String) -> Never {
  FileHandle.standardError.write((message + "\n").data(using: .utf8)!)
  exit(1)
}

func usage() -> Never {
  FileHandle.standardError.write(
    "usage: app_probe window|quit|menus <pid> | press <pid> <text> <secs> | answers <pid> <secs> <max> | notice <pid> <secs> | trusted\n"
      .data(using: .utf8)!)
  exit(2)
}

func attribute(_ element: AXUIElement, _ name: String) -> AnyObject? {
  var value: AnyObject?
  guard AXUIElementCopyAttributeValue(element, name as CFString, &value) == .success else { return nil }
  return value
}

func text(_ element: AXUIElement, _ name: String) -> String? {
  return attribute(element, name) as? String
}

func children(_ element: AXUIElement) -> [AXUIElement] {
  return attribute(element, kAXChildrenAttribute as String) as? [AXUIElement] ?? []
}

// Position and size, in the accessibility interface's coordinates (origin at the top left of the primary
// screen, y growing downwards).
func frame(_ element: AXUIElement) -> CGRect? {
  guard let position = attribute(element, kAXPositionAttribute as String),
    let size = attribute(element, kAXSizeAttribute as String)
  else { return nil }
  var point = CGPoint.zero
  var extent = CGSize.zero
  guard AXValueGetValue(position as! AXValue, .cgPoint, &point),
    AXValueGetValue(size as! AXValue, .cgSize, &extent)
  else { return nil }
  return CGRect(origin: point, size: extent)
}

// Breadth first, so that the window's own elements come before the depths of the page.
func find(_ root: AXUIElement, _ matches: (AXUIElement) -> Bool) -> AXUIElement? {
  var queue: [(AXUIElement, Int)] = [(root, 0)]
  var index = 0
  while index < queue.count {
    let (element, depth) = queue[index]
    index += 1
    if matches(element) { return element }
    if depth < 40 { queue.append(contentsOf: children(element).map { ($0, depth + 1) }) }
  }
  return nil
}

func waitFor(_ seconds: Double, _ lookup: () -> AXUIElement?) -> AXUIElement? {
  let deadline = Date().addingTimeInterval(seconds)
  repeat {
    if let found = lookup() { return found }
    Thread.sleep(forTimeInterval: 0.25)
  } while Date() < deadline
  return nil
}

func application(_ pid: pid_t) -> AXUIElement {
  let app = AXUIElementCreateApplication(pid)
  // A frozen application would otherwise hold each question for the system's default of several seconds.
  AXUIElementSetMessagingTimeout(app, 2.0)
  return app
}

func mainWindow(_ app: AXUIElement) -> AXUIElement? {
  if let focused = attribute(app, kAXFocusedWindowAttribute as String) {
    return (focused as! AXUIElement)
  }
  return (attribute(app, kAXWindowsAttribute as String) as? [AXUIElement])?.first
}

func isLink(_ element: AXUIElement, showing wanted: String) -> Bool {
  guard text(element, kAXRoleAttribute as String) == "AXLink" else { return false }
  if text(element, kAXTitleAttribute as String) == wanted || text(element, kAXDescriptionAttribute as String) == wanted {
    return true
  }
  return children(element).contains { text($0, kAXValueAttribute as String) == wanted }
}

let arguments = CommandLine.arguments
guard arguments.count >= 2 else { usage() }
if arguments[1] == "trusted" {
  exit(AXIsProcessTrusted() ? 0 : 1)
}
guard arguments.count >= 3, let pid = pid_t(arguments[2]) else { usage() }

func ourWindows() -> [[String: Any]] {
  let windows =
    CGWindowListCopyWindowInfo([.optionOnScreenOnly, .excludeDesktopElements], kCGNullWindowID)
    as? [[String: Any]] ?? []
  return windows.filter {
    ($0[kCGWindowOwnerPID as String] as? Int) == Int(pid) && ($0[kCGWindowLayer as String] as? Int) == 0
  }
}

switch arguments[1] {
case "window":
  exit(ourWindows().isEmpty ? 1 : 0)
case "quit":
  guard let app = NSRunningApplication(processIdentifier: pid) else {
    fail("no application with process id \(pid)")
  }
  exit(app.terminate() ? 0 : 1)
case "press":
  guard arguments.count == 5, let seconds = Double(arguments[4]) else { usage() }
  let wanted = arguments[3]
  let app = application(pid)
  guard let link = waitFor(seconds, { find(app) { isLink($0, showing: wanted) } }) else {
    fail("no link \"\(wanted)\" in the window after \(seconds) s (did the test page load?)")
  }
  let error = AXUIElementPerformAction(link, kAXPressAction as CFString)
  guard error == .success else { fail("pressing \"\(wanted)\" failed: \(error.rawValue)") }
case "answers":
  guard arguments.count == 5, let seconds = Double(arguments[3]), let limit = Double(arguments[4]) else { usage() }
  let app = application(pid)
  let deadline = Date().addingTimeInterval(seconds)
  var slowest = 0.0
  var count = 0
  while Date() < deadline {
    let start = Date()
    let window = mainWindow(app)
    let title = window.flatMap { text($0, kAXTitleAttribute as String) }
    let took = Date().timeIntervalSince(start)
    slowest = max(slowest, took)
    count += 1
    if title == nil { fail("the window did not answer (after \(String(format: "%.3f", took)) s)") }
    if took > limit {
      fail("the window took \(String(format: "%.3f", took)) s to answer (more than \(limit) s): its main thread waited")
    }
    Thread.sleep(forTimeInterval: 0.02)
  }
  print("\(count) answers in \(seconds) s, the slowest in \(String(format: "%.3f", slowest)) s")
case "notice":
  guard arguments.count == 4, let seconds = Double(arguments[3]) else { usage() }
  let app = application(pid)
  guard let window = mainWindow(app), let windowFrame = frame(window) else { fail("no window to look at") }
  guard let notice = waitFor(seconds, { find(window) { text($0, kAXIdentifierAttribute as String) == "vantrel-notice" } }),
    let noticeFrame = frame(notice)
  else { fail("no notice in the window after \(seconds) s") }
  var titleBarBottom = windowFrame.minY
  for button in [kAXCloseButtonAttribute, kAXMinimizeButtonAttribute, kAXZoomButtonAttribute] {
    if let element = attribute(window, button as String), let buttonFrame = frame(element as! AXUIElement) {
      titleBarBottom = max(titleBarBottom, buttonFrame.maxY)
    }
  }
  print("window \(windowFrame), title bar buttons down to y = \(titleBarBottom), notice \(noticeFrame)")
  if titleBarBottom <= windowFrame.minY { fail("the window reports no title bar buttons") }
  if !windowFrame.contains(noticeFrame) { fail("the notice lies outside the window") }
  if noticeFrame.minY < titleBarBottom { fail("the notice lies under the title bar") }
  if noticeFrame.minY > titleBarBottom + 40 { fail("the notice lies far below the title bar") }
case "menus":
  let app = application(pid)
  guard let bar = attribute(app, kAXMenuBarAttribute as String) else { fail("no menu bar") }
  for menu in children(bar as! AXUIElement) {
    print(text(menu, kAXTitleAttribute as String) ?? "")
  }
default:
  usage()
}
