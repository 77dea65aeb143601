#!/usr/bin/env python3
"""Checks a macOS build's outputs with LLVM's Mach-O tools, on any system.

  check_macos_build.py app BUNDLE --entitlements FILE --identifier ID --version V --minimum 12.0
  check_macos_build.py program FILE --minimum 12.0
  check_macos_build.py component PLIST --bundle Vantrel.app

`app` checks Vantrel.app: its program (below), the bundle layout, the Info.plist and the entitlements.
`program` checks one Mach-O program: an arm64 executable for macOS with the given minimum system, nothing
left undefined, and linked only against the system's libraries (/usr/lib, /System/Library), which is all a
Mac without developer tools has.
`component` checks the installer package's component plist (pkgbuild --component-plist): one component, the
bundle, not relocatable, so that Installer puts it where the package says and nowhere else.

What the program carries that a Mac build would not (no signature, the runtime stand-in of the Linux
build) is printed as "Not as on a Mac: ..." lines; it is reported, not failed.
"""
import argparse
import os
import plistlib
import re
import shutil
import subprocess
import sys

SYSTEM_PREFIXES = ("/usr/lib/", "/System/Library/")
LIBRARY_COMMANDS = ("LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB", "LC_LOAD_UPWARD_DYLIB",
                    "LC_LAZY_LOAD_DYLIB")
CAMERA = "com.apple.security.device.camera"
MICROPHONE = "com.apple.security.device.audio-input"


def tool(name):
    for candidate in (name, *(f"{name}-{v}" for v in (18, 17, 16, 15, 14))):
        path = shutil.which(candidate) or shutil.which(candidate, path="/usr/lib/llvm-14/bin")
        if path:
            return path
    sys.exit(f"check_macos_build: {name} not found (install Debian's llvm package)")


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def load_commands(path):
    """The load commands as a list of dicts of their fields, from llvm-objdump's listing."""
    commands = []
    for line in run(tool("llvm-objdump"), "--macho", "--private-headers", path).splitlines():
        if line.startswith("Load command"):
            commands.append({})
            continue
        match = re.match(r"\s*(\w[\w ]*?)\s+(\S.*)$", line)
        if commands and match:
            commands[-1].setdefault(match.group(1), match.group(2))
    return commands


class Report:
    def __init__(self):
        self.failures = []

    def check(self, ok, what, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            self.failures.append(what)


def check_program(report, path, minimum):
    name = os.path.basename(path)
    if not os.path.isfile(path):
        report.check(False, f"{name}: exists", path)
        return
    headers = run(tool("llvm-readobj"), "--file-headers", path)
    cpu = re.search(r"CpuType: (\S+)", headers)
    file_type = re.search(r"FileType: (\S+)", headers)
    report.check(bool(re.search(r"Format: Mach-O arm64", headers)) and cpu and cpu.group(1) == "Arm64"
                 and file_type and file_type.group(1) == "Executable",
                 f"{name}: an arm64 Mach-O executable", headers.strip().replace("\n", " ")[:300])

    commands = load_commands(path)
    builds = [c for c in commands if c.get("cmd") == "LC_BUILD_VERSION"]
    report.check(len(builds) == 1 and builds[0].get("platform") == "macos" and builds[0].get("minos") == minimum,
                 f"{name}: LC_BUILD_VERSION macos, minos {minimum}", str(builds))

    # In a two-level namespace every symbol a program takes from a library names that library; one that
    # names none would be looked up at run time and could be missing on the user's Mac.
    undefined = [line for line in run(tool("llvm-nm"), "-m", "--undefined-only", path).splitlines()
                 if line.strip() and "(from " not in line]
    report.check("MH_NOUNDEFS" in headers and "MH_TWOLEVEL" in headers and not undefined,
                 f"{name}: no undefined symbol", "; ".join(undefined[:10]) or "not linked with -undefined error")

    libraries = [c.get("name", "").split(" (offset")[0] for c in commands if c.get("cmd") in LIBRARY_COMMANDS]
    foreign = [lib for lib in libraries if not lib.startswith(SYSTEM_PREFIXES)]
    report.check(bool(libraries) and not foreign, f"{name}: linked only against /usr/lib and /System/Library",
                 ", ".join(foreign) or "no library at all")
    report.check(not any(c.get("cmd") == "LC_RPATH" for c in commands), f"{name}: no run-path search list")

    defined = run(tool("llvm-nm"), "-m", "--defined-only", path)
    if re.search(r"external ___isPlatformVersionAtLeast$", defined, re.M):
        print(f"Not as on a Mac: {name} carries a link-only stand-in for __isPlatformVersionAtLeast "
              "(clang's Darwin runtime, which Debian's clang lacks); it is never run")
    if not any(c.get("cmd") == "LC_CODE_SIGNATURE" for c in commands):
        print(f"Not as on a Mac: {name} has no code signature")
    return commands


def signed_entitlements(path):
    """The entitlements embedded in a code signature, or None when the program carries none."""
    with open(path, "rb") as f:
        data = f.read()
    marker = bytes.fromhex("fade7171")  # the entitlements blob of a code signature
    at = data.rfind(marker)
    if at < 0:
        return None
    length = int.from_bytes(data[at + 4:at + 8], "big")
    return plistlib.loads(data[at + 8:at + length])


def check_app(report, bundle, args):
    contents = os.path.join(bundle, "Contents")
    program = os.path.join(contents, "MacOS", "Vantrel")
    for part in ("MacOS/Vantrel", "Info.plist", "Resources/icon.icns"):
        report.check(os.path.isfile(os.path.join(contents, part)), f"Vantrel.app/Contents/{part}")
    report.check(os.access(program, os.X_OK), "Vantrel.app/Contents/MacOS/Vantrel is executable")
    with open(os.path.join(contents, "Resources", "icon.icns"), "rb") as f:
        report.check(f.read(4) == b"icns", "Resources/icon.icns is an icon file")

    with open(os.path.join(contents, "Info.plist"), "rb") as f:
        info = plistlib.load(f)
    expected = {
        "CFBundleExecutable": "Vantrel",
        "CFBundleIdentifier": args.identifier,
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": args.version,
        "CFBundleVersion": args.version,
        "CFBundleIconFile": "icon.icns",
        "LSMinimumSystemVersion": args.minimum,
        "NSPrincipalClass": "VantrelApplication",
    }
    for key, value in expected.items():
        report.check(info.get(key) == value, f"Info.plist {key} = {value}", f"found {info.get(key)!r}")
    for key in ("NSCameraUsageDescription", "NSMicrophoneUsageDescription"):
        text = info.get(key)
        report.check(isinstance(text, str) and len(text.strip()) > 10, f"Info.plist {key} explains the use",
                     f"found {text!r}")

    check_program(report, program, args.minimum)

    # The hardened runtime refuses camera and microphone unless the signature grants them; nothing else is
    # asked for (no debugging, no unsigned code).
    with open(args.entitlements, "rb") as f:
        wanted = plistlib.load(f)
    report.check(wanted == {CAMERA: True, MICROPHONE: True}, "the entitlements: camera and microphone only",
                 f"found {wanted!r}")
    signed = signed_entitlements(program)
    if signed is None:
        print("Not as on a Mac: Vantrel.app is not signed by codesign (no hardened runtime, no entitlements in "
              "its signature; at most the linker's ad-hoc signature): codesign needs a Mac")
    else:
        report.check(signed == wanted, "the signature carries the entitlements", f"found {signed!r}")


def check_component(report, path, bundle):
    with open(path, "rb") as f:
        components = plistlib.load(f)
    report.check(isinstance(components, list) and len(components) == 1, "the component plist holds one component",
                 f"found {components!r}")
    if not isinstance(components, list) or not components:
        return
    component = components[0]
    report.check(component.get("RootRelativeBundlePath") == bundle, f"the component is {bundle}",
                 f"found {component.get('RootRelativeBundlePath')!r}")
    report.check(component.get("BundleIsRelocatable") is False, "the component is not relocatable",
                 f"BundleIsRelocatable is {component.get('BundleIsRelocatable')!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=("app", "program", "component"))
    parser.add_argument("path")
    parser.add_argument("--minimum")
    parser.add_argument("--bundle")
    parser.add_argument("--entitlements")
    parser.add_argument("--identifier")
    parser.add_argument("--version")
    args = parser.parse_args()
    report = Report()
    try:
        if args.kind == "component":
            if not args.bundle:
                parser.error("component needs --bundle")
            check_component(report, args.path, args.bundle)
        elif not args.minimum:
            parser.error(f"{args.kind} needs --minimum")
        elif args.kind == "app":
            if not (args.entitlements and args.identifier and args.version):
                parser.error("app needs --entitlements, --identifier and --version")
            check_app(report, args.path, args)
        else:
            check_program(report, args.path, args.minimum)
    except (OSError, RuntimeError, plistlib.InvalidFileException) as error:
        report.check(False, "the check could read the build", str(error))
    if report.failures:
        print(f"{len(report.failures)} check(s) failed: {', '.join(report.failures)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
