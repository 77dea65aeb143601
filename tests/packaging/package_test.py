#!/usr/bin/env python3
"""The Debian package, made as `make package` makes it, for a build whose dashboard is the end-to-end
test dashboard (tests/e2e).

usage: package_test.py build WORK_DIR [OTHER_BUILD_DIR]
       package_test.py install WORK_DIR

build:   makes the package in WORK_DIR/build; checks its control fields, its files (the desktop entry with
         desktop-file-validate, the AppStream metadata with appstreamcli, the icons, the copyright file),
         lintian (no error; every warning one the README justifies), and that none of its files is a file
         OTHER_BUILD_DIR installs when that build has another organisation label.
install: apt-get install ./the.deb, starts the installed program (the desktop entry's Exec) on the test
         dashboard in a private namespace (tests/e2e/run_isolated.sh), sees its window, quits with Ctrl+Q
         (status 0); then apt-get purge, and checks that nothing of the package is left while the user's
         website data is. Needs root and apt-get: without them it reports itself skipped (status 77).
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from layout_files import desktop_entry, png_size

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
E2E = os.path.join(ROOT, "tests", "e2e")

LABEL = "corpexample"
PACKAGE = "vantrel-" + LABEL
IDENTIFIER = f"com.{LABEL}.vantrel"
PROGRAM = "/usr/bin/" + PACKAGE
SETTINGS = [
    "-DVANTREL_ALLOWED_DOMAIN=corp-example.test",
    "-DVANTREL_DASHBOARD_URL=https://dashboard.corp-example.test/",
    "-DVANTREL_ORG_LABEL=" + LABEL,
]
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
SKIPPED = 77

# lintian warnings that may stay, each with the reason the README gives; none does now. Any other warning
# fails the test.
ACCEPTED_WARNINGS = set()

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(cmd, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    return subprocess.run(cmd, **kwargs)


def the_deb(work):
    debs = glob.glob(os.path.join(work, "build", "*.deb"))
    if len(debs) != 1:
        raise SystemExit(f"FAIL: expected one package in {work}/build, found {debs}")
    return debs[0]


def installed_files(build_dir):
    """The files `cmake --install` puts under /usr for another build, relative to /."""
    with tempfile.TemporaryDirectory(prefix="vantrel-other-") as destdir:
        r = run(["cmake", "--install", build_dir, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=destdir))
        if r.returncode != 0:
            print(r.stdout + r.stderr)
            return None
        return {"/" + os.path.relpath(os.path.join(d, f), destdir) for d, _, fs in os.walk(destdir) for f in fs}


def other_label(build_dir):
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if not os.path.isfile(cache):
        return None
    with open(cache, encoding="utf-8") as f:
        m = re.search(r"^VANTREL_ORG_LABEL:\w+=(.*)$", f.read(), re.M)
    return m.group(1) if m else None


# ---- build ----


def build(work, other_build):
    os.makedirs(work, exist_ok=True)
    r = run([os.path.join(ROOT, "tools", "build-package.sh"), os.path.join(work, "build"), *SETTINGS],
            capture_output=False)
    if r.returncode != 0:
        print("FAIL: tools/build-package.sh failed")
        return 1
    deb = the_deb(work)
    print("package:", deb)

    fields = {name: run(["dpkg-deb", "-f", deb, name]).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Recommends", "Section",
                           "Description")}
    print("control fields:", fields)
    check(fields["Package"] == PACKAGE, f"Package is {PACKAGE} (found {fields['Package']!r})")
    check(fields["Version"] == "0.1.0", f"Version is 0.1.0 (found {fields['Version']!r})")
    depends = [d.strip() for d in fields["Depends"].split(",")]
    names = {re.split(r"[ (|]", d, 1)[0] for d in depends}
    check("xdg-utils" in names, "Depends names xdg-utils, the default launcher's package")
    # The system's proxy: GIO's proxy module, and the plugin without which a PAC file is ignored.
    recommends = {d.strip() for d in fields["Recommends"].split(",")}
    check({"glib-networking", "libproxy1-plugin-webkit"} <= recommends,
          f"Recommends glib-networking and libproxy1-plugin-webkit (found {fields['Recommends']!r})")
    # dpkg-shlibdeps: the engine and the toolkit, each with a version from their symbols files.
    for lib in ("libwebkitgtk-6.0-4", "libgtk-4-1", "libc6"):
        check(any(d.startswith(lib + " (>=") for d in depends), f"Depends has {lib} with a version (shlibdeps)")

    with tempfile.TemporaryDirectory(prefix="vantrel-deb-") as root:
        run(["dpkg-deb", "-x", deb, root], check=True)
        files = sorted("/" + os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
        print("files:\n  " + "\n  ".join(files))
        program = root + PROGRAM
        check(os.path.isfile(program) and os.access(program, os.X_OK), f"{PROGRAM} is an executable file")

        desktop = f"{root}/usr/share/applications/{IDENTIFIER}.desktop"
        if check(os.path.isfile(desktop), f"the desktop entry {IDENTIFIER}.desktop is in the package"):
            v = run(["desktop-file-validate", desktop])
            check(v.returncode == 0 and not v.stdout.strip(), "desktop-file-validate: " + (v.stdout + v.stderr))
            entry = desktop_entry(desktop)
            check(entry.get("Exec") == os.path.basename(PROGRAM), f"Exec={os.path.basename(PROGRAM)} (found {entry})")
            check(entry.get("Icon") == IDENTIFIER, f"Icon={IDENTIFIER}")

        metainfo = f"{root}/usr/share/metainfo/{IDENTIFIER}.metainfo.xml"
        if check(os.path.isfile(metainfo), f"the AppStream metadata {IDENTIFIER}.metainfo.xml is in the package"):
            v = run(["appstreamcli", "validate", "--no-net", metainfo])
            print(v.stdout + v.stderr)
            check(v.returncode == 0, "appstreamcli validate --no-net accepts the metadata")

        for size in ICON_SIZES:
            icon = f"{root}/usr/share/icons/hicolor/{size}x{size}/apps/{IDENTIFIER}.png"
            check(os.path.isfile(icon) and png_size(icon) == (size, size), f"a {size} x {size} PNG icon at {icon}")

        copyright_file = f"{root}/usr/share/doc/{PACKAGE}/copyright"
        if check(os.path.isfile(copyright_file), "the copyright file is in the package"):
            text = open(copyright_file, encoding="utf-8").read()
            check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
                  "the copyright file is in the machine-readable format")
            check("@" not in text.replace(fields["Maintainer"], ""), "no unreplaced @VARIABLE@ in the copyright file")
        changelog = f"{root}/usr/share/doc/{PACKAGE}/changelog.gz"
        if check(os.path.isfile(changelog), "the changelog is in the package"):
            first = gzip.open(changelog, "rt", encoding="utf-8").readline()
            check(first.startswith(f"{PACKAGE} (0.1.0) "), f"the changelog's first entry is {PACKAGE} 0.1.0: {first!r}")

        # Two organisations' packages install side by side: no file of one is a file of the other.
        label = other_label(other_build) if other_build else None
        if label and label != LABEL:
            theirs = installed_files(other_build)
            if check(theirs is not None, f"cmake --install {other_build} works"):
                shared = sorted(set(files) & theirs)
                check(not shared, f"no installed file is shared with the {label} build: {shared}")
                print(f"no file in common with the {label} build ({len(theirs)} files)")
        else:
            print("note: no build of another organisation label to compare installed paths with")

    lintian = run(["lintian", "--tag-display-limit", "0", "--display-info", deb])
    print("lintian:\n" + lintian.stdout + lintian.stderr)
    tags = re.findall(r"^([EWIXPO]): \S+: (\S+)", lintian.stdout, re.M)
    errors = [tag for kind, tag in tags if kind == "E"]
    warnings = [tag for kind, tag in tags if kind == "W" and tag not in ACCEPTED_WARNINGS]
    check(lintian.returncode in (0, 1) and "internal error" not in lintian.stderr.lower(), "lintian ran")
    check(not errors, f"lintian reports no error (found {errors})")
    check(not warnings, f"lintian reports only the warnings the README justifies (also found {warnings})")
    return report()


# ---- install, start, purge ----


def apt(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    # Other builds on the machine may hold the dpkg lock for a while.
    return run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600", *args], env=env)


def is_installed():
    r = run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE])
    return r.returncode == 0 and r.stdout.split()[-1:] != ["not-installed"]


def install(work):
    if os.geteuid() != 0:
        print(f"SKIPPED: installing {PACKAGE} with apt-get needs root (run as root, as CI does)")
        return SKIPPED
    if not shutil.which("apt-get") or not shutil.which("dpkg"):
        print("SKIPPED: apt-get and dpkg are not available on this machine")
        return SKIPPED
    deb = the_deb(work)
    if is_installed():  # left by an interrupted run
        apt("purge", PACKAGE)

    r = apt("install", os.path.abspath(deb))
    print(r.stdout + r.stderr)
    if not check(r.returncode == 0 and is_installed(), f"apt-get install {deb}"):
        if is_installed():
            apt("purge", PACKAGE)
        return report()
    try:
        owned = run(["dpkg-query", "-L", PACKAGE]).stdout.split("\n")
        owned = [p for p in owned if p.startswith("/")]
        desktop = f"/usr/share/applications/{IDENTIFIER}.desktop"
        entry = desktop_entry(desktop)
        program = shutil.which(entry.get("Exec", ""), path="/usr/local/bin:/usr/bin:/bin")
        check(program == PROGRAM, f"the desktop entry's Exec {entry.get('Exec')!r} is the installed {PROGRAM}")

        home = os.path.join(work, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        env = dict(os.environ, VANTREL_E2E_PROGRAM=PROGRAM, VANTREL_PACKAGE_TEST_HOME=home,
                   VANTREL_PACKAGE_STARTUP_WM_CLASS=entry.get("StartupWMClass", ""))
        env.pop("VANTREL_E2E_ISOLATED", None)
        w = run([os.path.join(E2E, "run_isolated.sh"), sys.executable, os.path.join(HERE, "installed_window.py")],
                env=env, capture_output=False)
        check(w.returncode == 0, "the installed program showed its window on the test dashboard and quit with 0")
        data = os.path.join(home, ".local", "share", IDENTIFIER)
        check(os.path.isdir(data), f"the program kept website data in {data}")
    finally:
        r = apt("purge", PACKAGE)
        print(r.stdout + r.stderr)
    check(r.returncode == 0, f"apt-get purge {PACKAGE}")

    check(not is_installed(), f"dpkg has no record of {PACKAGE} after the purge")
    left = []
    for path in owned:
        if not os.path.lexists(path):
            continue
        # A directory stays when another package owns it too (/usr/bin, /usr/share/applications, ...).
        if os.path.isdir(path) and not os.path.islink(path) and run(["dpkg-query", "-S", path]).returncode == 0:
            continue
        left.append(path)
    check(not left, f"nothing of the package is left after the purge: {left}")
    info = glob.glob(f"/var/lib/dpkg/info/{PACKAGE}.*") + glob.glob(f"/var/lib/dpkg/info/{PACKAGE}:*")
    check(not info, f"no dpkg control files are left: {info}")
    check(os.path.isdir(data), f"the user's website data in {data} is still there")
    shutil.rmtree(home, ignore_errors=True)
    return report()


def report():
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("build", "install"):
        print(__doc__)
        return 2
    work = os.path.abspath(sys.argv[2])
    if sys.argv[1] == "build":
        return build(work, sys.argv[3] if len(sys.argv) > 3 else None)
    return install(work)


if __name__ == "__main__":
    sys.exit(main())
