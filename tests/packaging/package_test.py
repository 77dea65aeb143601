#!/usr/bin/env python3
"""The Debian package, made as `make package` makes it, for a build whose dashboard is the end-to-end
test dashboard (tests/e2e).

usage: package_test.py build WORK_DIR [OTHER_BUILD_DIR]
       package_test.py install WORK_DIR

build:   makes the package in WORK_DIR/build; checks its control fields, its files (the desktop entry with
         desktop-file-validate, the AppStream metadata with appstreamcli, the icons, the copyright file),
         lintian (no error; every warning one the README justifies), and that none of its files is a file
         OTHER_BUILD_DIR installs when that build has another organisation label.
install: apt-get install --no-install-recommends ./the.deb, checks the AppArmor profile (loaded, or marked
         disabled where the AppArmor parser is older than the profile), starts the installed program (the
         desktop entry's Exec) on the test dashboard in a private namespace (tests/e2e/run_isolated.sh),
         sees its window, quits with Ctrl+Q (status 0); then apt-get purge, and checks that nothing of the
         package is left while the user's website data is. The packages that install added (apt's own plan
         for it, read before) are purged again, so the machine keeps only what it had. Needs root and
         apt-get: without them it reports itself skipped (status 77).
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
APPARMOR_PROFILE = "/etc/apparmor.d/" + PACKAGE
APPARMOR_DISABLED = "/etc/apparmor.d/disable/" + PACKAGE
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

        check_apparmor_profile(root + APPARMOR_PROFILE)
        control = os.path.join(root, "DEBIAN")
        run(["dpkg-deb", "-e", deb, control], check=True)
        for script in ("postinst", "postrm"):
            path = os.path.join(control, script)
            if check(os.path.isfile(path), f"the package has a {script} script"):
                r = run(["sh", "-n", path])
                check(r.returncode == 0, f"{script} is valid sh: {r.stderr}")
        conffiles = open(os.path.join(control, "conffiles"), encoding="utf-8").read().split()
        check(conffiles == [APPARMOR_PROFILE], f"the profile is the package's one conffile (found {conffiles})")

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


def apparmor_parser_accepts(text):
    """Whether this machine's AppArmor parser reads a profile (from standard input, as the package's script
    asks it), or None without a parser."""
    parser = shutil.which("apparmor_parser", path="/usr/sbin:/sbin:" + os.environ.get("PATH", ""))
    if not parser:
        return None
    r = run([parser, "-QT"], input=text)
    print("apparmor_parser -QT:", r.returncode, (r.stdout + r.stderr).strip())
    return r.returncode == 0


def check_apparmor_profile(path):
    """The profile lets the program create user namespaces and confines nothing, in the form of the
    distribution's own profiles for programs with a web engine."""
    if not check(os.path.isfile(path), f"the AppArmor profile {APPARMOR_PROFILE} is in the package"):
        return
    text = open(path, encoding="utf-8").read()
    rules = [line.strip() for line in text.splitlines() if line.strip() and not line.lstrip().startswith("#")]
    check(rules == ["abi <abi/4.0>,", "include <tunables/global>",
                    f"profile {PACKAGE} {PROGRAM} flags=(unconfined) {{", "userns,",
                    f"include if exists <local/{PACKAGE}>", "}"], f"the AppArmor profile's rules: {rules}")
    accepted = apparmor_parser_accepts(text)
    version = run(["dpkg-query", "-W", "-f", "${Version}", "apparmor"]).stdout.strip()
    if accepted is None:
        print("note: no AppArmor parser on this machine; the profile was not parsed")
    elif version and run(["dpkg", "--compare-versions", version, "ge", "4.0"]).returncode == 0:
        check(accepted, f"AppArmor {version} reads the profile")
    else:
        # AppArmor 3 knows neither the 4.0 policy nor userns: the package marks the profile disabled there.
        print(f"note: AppArmor {version} is older than the profile's policy 4.0 (the package skips it there)")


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
    deb = os.path.abspath(the_deb(work))
    if is_installed():  # left by an interrupted run
        apt("purge", PACKAGE)

    # What this install adds, from apt's own plan for it: other installs on the machine at the same time
    # (or before) are none of this test's business, so no before-and-after picture of the whole system.
    added = planned_new_packages(deb)
    print("the install adds:", " ".join(sorted(added)) or "nothing")
    r = apt("install", "--no-install-recommends", deb)
    print(r.stdout + r.stderr)
    if not check(r.returncode == 0 and is_installed(), f"apt-get install --no-install-recommends {deb}"):
        if is_installed():
            apt("purge", PACKAGE)
        remove_added(added)
        return report()
    try:
        check_installed_apparmor_profile()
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
    check(not os.path.lexists(APPARMOR_DISABLED), f"the purge removed {APPARMOR_DISABLED}")
    check(os.path.isdir(data), f"the user's website data in {data} is still there")
    shutil.rmtree(home, ignore_errors=True)
    remove_added(added)
    return report()


def planned_new_packages(deb):
    """The packages apt would newly install with the .deb, besides the package itself."""
    r = apt("-s", "install", "--no-install-recommends", deb)
    if not check(r.returncode == 0, "apt-get -s install plans the install: " + r.stderr):
        return set()
    # "Inst name (version ...)" is a new package; an upgrade shows "Inst name [old version] (...)".
    return {m.group(1) for m in re.finditer(r"^Inst (\S+) \(", r.stdout, re.M)} - {PACKAGE}


def remove_added(added):
    """Purges the packages the install added, where nothing else needs them now. apt's autoremove plan
    names those: installed as dependencies and needed by no installed package. One that another install
    asked for or depends on in the meantime stays, and is named."""
    if not added:
        return
    plan = apt("-s", "autoremove", "--purge")
    unneeded = set(re.findall(r"^(?:Purg|Remv) (\S+)", plan.stdout, re.M))
    removable = sorted(added & unneeded)
    if removable:
        r = apt("purge", *removable)
        print(r.stdout + r.stderr)
        check(r.returncode == 0, "apt-get purge of the packages the install added")
    still = sorted(p for p in added if run(["dpkg-query", "-W", "-f", "${Status}", p]).stdout.endswith(" installed"))
    kept = sorted(set(still) - set(removable))
    if kept:
        print("note: kept, as other packages installed meanwhile need them:", " ".join(kept))
    check(not set(still) & set(removable), f"the added packages are gone: {sorted(set(still) & set(removable))}")


def check_installed_apparmor_profile():
    """Installed: the profile loads where the AppArmor parser reads it, and is marked disabled (so that
    loading every profile skips it) where the parser is older; `apparmor_parser -QT` succeeds either way."""
    check(os.path.isfile(APPARMOR_PROFILE), f"{APPARMOR_PROFILE} is installed")
    parser = shutil.which("apparmor_parser", path="/usr/sbin:/sbin:" + os.environ.get("PATH", ""))
    if not parser:
        check(not os.path.lexists(APPARMOR_DISABLED), "without AppArmor the profile is not marked disabled")
        print("note: no AppArmor on this machine")
        return
    r = run([parser, "-QT", APPARMOR_PROFILE])
    print(f"apparmor_parser -QT {APPARMOR_PROFILE}:", r.returncode, (r.stdout + r.stderr).strip())
    check(r.returncode == 0, "apparmor_parser -QT loads or skips the installed profile without an error")
    reads = apparmor_parser_accepts(open(APPARMOR_PROFILE, encoding="utf-8").read())
    check(os.path.islink(APPARMOR_DISABLED) != reads,
          f"the profile is marked disabled exactly where the parser does not read it (reads: {reads})")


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
