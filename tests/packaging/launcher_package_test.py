#!/usr/bin/env python3
"""The package's Depends beyond the shared libraries, as cpack settles them (packaging/linux/
cpack_debian.cmake.in in CMake's script mode): the launcher's package, found with dpkg-query -S or named by
a setting, and the fixed list.

usage: launcher_package_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

CMAKE = os.environ.get("CMAKE", "cmake")

# (launcher, VANTREL_LAUNCHER_PACKAGE, VANTREL_PACKAGE_DEPENDS, expected Depends or ("error", text))
CASES = [
    # The default launcher: its package whether or not it is installed here.
    ("/usr/bin/xdg-open", "", "", "xdg-utils"),
    # An installed program: dpkg is on every Debian system.
    ("/usr/bin/dpkg", "", "", "dpkg"),
    # A merged /usr: dpkg knows /bin/sh, which is also diverted (a "diversion by dash" line comes first).
    ("/usr/bin/sh", "", "", "dash"),
    # The setting wins over the lookup, and the fixed list comes first, alternatives kept.
    ("/usr/bin/xdg-open", "firefox-esr", "hunspell-en-us;fonts-noto-core | fonts-dejavu-core",
     "hunspell-en-us, fonts-noto-core | fonts-dejavu-core, firefox-esr"),
    ("/opt/nowhere/open", "", "", ("error", "-DVANTREL_LAUNCHER_PACKAGE=<package>")),
    ("/opt/nowhere/open", "Not A Package", "", ("error", "is not a Debian package name")),
]


def settle(template, launcher, package, depends):
    text = (template.replace("@VANTREL_LAUNCHER_FOR_PACKAGE@", launcher)
            .replace("@VANTREL_LAUNCHER_PACKAGE@", package).replace("@VANTREL_PACKAGE_DEPENDS@", depends))
    with tempfile.NamedTemporaryFile("w", suffix=".cmake", delete=False) as f:
        f.write(text)
    try:
        r = subprocess.run([CMAKE, "-P", f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    return r.returncode, r.stdout + r.stderr


def main():
    with open(os.path.join(sys.argv[1], "packaging", "linux", "cpack_debian.cmake.in"), encoding="utf-8") as f:
        template = f.read()
    failures = []
    for launcher, package, depends, expected in CASES:
        status, out = settle(template, launcher, package, depends)
        what = f"launcher {launcher!r}, package {package!r}, depends {depends!r}"
        if isinstance(expected, tuple):
            if status == 0 or expected[1] not in " ".join(out.split()):
                failures.append(f"{what}: expected an error with {expected[1]!r}, got status {status}:\n{out}")
            continue
        m = re.search(r"Depends on (.*) and the shared libraries", out)
        if status != 0 or not m or m.group(1) != expected:
            failures.append(f"{what}: expected Depends {expected!r}, got status {status}:\n{out}")
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
