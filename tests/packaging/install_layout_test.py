#!/usr/bin/env python3
"""Installs the build into a temporary DESTDIR and checks the Linux layout a desktop expects.

usage: install_layout_test.py BUILD_DIR IDENTIFIER

The program goes to bin/ as vantrel-<label>, so two organisations' builds install side by side; the
desktop entry, the AppStream metadata and the hicolor icons (16 to 512 px) are named after the identifier
com.<label>.vantrel, and the entry launches the program, so the desktop shows Vantrel's icon for its window.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from layout_files import desktop_entry, png_size

PREFIX = "/usr"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def main():
    build_dir, identifier = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="vantrel-install-") as destdir:
        env = dict(os.environ, DESTDIR=destdir)
        result = subprocess.run(["cmake", "--install", build_dir, "--prefix", PREFIX], env=env,
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout + result.stderr)
            print("FAIL: cmake --install failed")
            return 1
        root = destdir + PREFIX

        program = "vantrel-" + identifier.split(".")[1]
        binary = os.path.join(root, "bin", program)
        check(os.path.isfile(binary) and os.access(binary, os.X_OK), f"bin/{program} is an executable file")

        desktop = os.path.join(root, "share", "applications", identifier + ".desktop")
        check(os.path.isfile(desktop), f"share/applications/{identifier}.desktop exists")
        if os.path.isfile(desktop):
            entry = desktop_entry(desktop)
            expected = {"Type": "Application", "Name": "Vantrel", "Exec": program, "Icon": identifier,
                        "Categories": "Network;", "Terminal": "false", "StartupWMClass": program}
            for key, value in expected.items():
                check(entry.get(key) == value, f"{key}={value} in the desktop entry (found {entry.get(key)!r})")
            check("@" not in open(desktop, encoding="utf-8").read(), "no unreplaced @VARIABLE@ in the entry")
            validator = shutil.which("desktop-file-validate")
            if validator:
                v = subprocess.run([validator, desktop], capture_output=True, text=True)
                check(v.returncode == 0 and not v.stdout.strip(),
                      "desktop-file-validate accepts the entry: " + (v.stdout + v.stderr).strip())
            else:
                print("note: desktop-file-validate is not installed; the entry was checked by key only")

        for size in ICON_SIZES:
            icon = os.path.join(root, "share", "icons", "hicolor", f"{size}x{size}", "apps", identifier + ".png")
            if check(os.path.isfile(icon), f"share/icons/hicolor/{size}x{size}/apps/{identifier}.png exists"):
                check(png_size(icon) == (size, size), f"the icon is a {size} x {size} PNG (found {png_size(icon)})")

        metainfo = os.path.join(root, "share", "metainfo", identifier + ".metainfo.xml")
        check(os.path.isfile(metainfo), f"share/metainfo/{identifier}.metainfo.xml exists")
        for doc in ("copyright", "changelog.gz"):
            check(os.path.isfile(os.path.join(root, "share", "doc", program, doc)), f"share/doc/{program}/{doc} exists")
        check(os.path.isfile(os.path.join(root, "share", "man", "man1", program + ".1.gz")),
              f"share/man/man1/{program}.1.gz exists")

        installed = sorted(os.path.relpath(os.path.join(d, f), destdir)
                           for d, _, files in os.walk(destdir) for f in files)
        print("installed:\n  " + "\n  ".join(installed))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
