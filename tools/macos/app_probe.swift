// The launch smoke test's view of a running application, by process id:
//   app_probe window <pid>   exit 0 when the process has a normal window on screen
//   app_probe quit <pid>     asks the application to quit, as the Dock's Quit does
// Window owners and layers need no screen-recording permission; only window titles would.
import AppKit
import CoreGraphics

let arguments = CommandLine.arguments
guard arguments.count == 3, let pid = pid_t(arguments[2]) else {
  FileHandle.standardError.write("usage: app_probe window|quit <pid>\n".data(using: .utf8)!)
  exit(2)
}

switch arguments[1] {
case "window":
  let windows =
    CGWindowListCopyWindowInfo([.optionOnScreenOnly, .excludeDesktopElements], kCGNullWindowID)
    as? [[String: Any]] ?? []
  let ours = windows.filter {
    ($0[kCGWindowOwnerPID as String] as? Int) == Int(pid) && ($0[kCGWindowLayer as String] as? Int) == 0
  }
  exit(ours.isEmpty ? 1 : 0)
case "quit":
  guard let app = NSRunningApplication(processIdentifier: pid) else {
    FileHandle.standardError.write("no application with process id \(pid)\n".data(using: .utf8)!)
    exit(1)
  }
  exit(app.terminate() ? 0 : 1)
default:
  exit(2)
}
