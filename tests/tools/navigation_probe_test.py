#!/usr/bin/env python3
"""Runs the real navigation-probe binary through a pipe and checks what comes out."""
import json
import subprocess
import sys

PROBE = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, data):
    return subprocess.run([PROBE, *args], input=data, capture_output=True, timeout=30)


# Lines end at "\n" only; "\r", blanks and an unterminated last line are kept exactly as they stand.
lines = [
    b"https://App.Corp.Example/x",
    b"https://corp.example\r",
    b" https://corp.example/",
    b"https://news.test/a?q=1#f",
    b"https://corp.example.evil.test/",
    b"mailto:someone@corp.example",
    b"",
    b"not a url",
    b"https://bad\xff\xfe.test/\x01\"\\",
    b"HTTPS://WWW.CORP.EXAMPLE:443/",
]
data = b"\n".join(lines)  # no final newline: the last line still counts
proc = run(["--allowed-domain", "corp.example"], data)
check(proc.returncode == 0, f"exit status {proc.returncode}: {proc.stderr!r}")
out = proc.stdout.split(b"\n")
check(out[-1] == b"", "output does not end with a newline")
out = out[:-1]
check(len(out) == len(lines), f"{len(out)} output lines for {len(lines)} input lines")
records = []
for raw in out:
    try:
        records.append(json.loads(raw.decode("utf-8")))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        failures.append(f"not JSON in UTF-8: {raw!r} ({error})")

expected = [
    # input, ok, href, scheme, host, decision
    ("https://App.Corp.Example/x", True, "https://app.corp.example/x", "https", "app.corp.example", "allow"),
    # Trailing C0 controls and spaces are stripped by the parser, so the line still names the domain.
    ("https://corp.example\r", True, "https://corp.example/", "https", "corp.example", "allow"),
    (" https://corp.example/", True, "https://corp.example/", "https", "corp.example", "allow"),
    ("https://news.test/a?q=1#f", True, "https://news.test/a?q=1#f", "https", "news.test", "open-external"),
    ("https://corp.example.evil.test/", True, "https://corp.example.evil.test/", "https",
     "corp.example.evil.test", "open-external"),
    ("mailto:someone@corp.example", True, "mailto:someone@corp.example", "mailto", None, "refuse"),
    ("", False, None, None, None, "refuse"),
    ("not a url", False, None, None, None, "refuse"),
    ("https://bad\ufffd\ufffd.test/\x01\"\\", False, None, None, None, "refuse"),
    ("HTTPS://WWW.CORP.EXAMPLE:443/", True, "https://www.corp.example/", "https", "www.corp.example", "allow"),
]
keys = ["input", "ok", "href", "scheme", "host", "decision"]
for record, values in zip(records, expected):
    want = dict(zip(keys, values))
    check(list(record.keys()) == keys, f"keys {list(record.keys())}")
    check(record == want, f"got {record}, want {want}")

# The build's own domain is the default: its dashboard host is allowed and an outside address is not.
proc = run([], b"https://elsewhere.test/\n")
check(proc.returncode == 0 and json.loads(proc.stdout)["decision"] == "open-external",
      f"default domain run: {proc.returncode} {proc.stdout!r}")
proc = run(["--allowed-domain=corp.example"], b"https://x.corp.example/\n")
check(proc.returncode == 0 and json.loads(proc.stdout)["decision"] == "allow", f"= form: {proc.stdout!r}")

# Empty input: no output at all. A "\r\n" file gives one line per "\n", each keeping its "\r".
proc = run([], b"")
check(proc.returncode == 0 and proc.stdout == b"", f"empty input: {proc.stdout!r}")
proc = run(["--allowed-domain", "corp.example"], b"a\r\nb\r\n")
got = [json.loads(line)["input"] for line in proc.stdout.splitlines()]
check(got == ["a\r", "b\r"], f"CRLF input read as {got}")

# Bad domains and arguments: a clear message on standard error, exit status 2, nothing on standard out.
for args in (["--allowed-domain", "Corp.Example"], ["--allowed-domain", ".corp.example"],
             ["--allowed-domain", "corp.example."], ["--allowed-domain", "corp.example:443"],
             ["--allowed-domain", ""], ["--allowed-domain"], ["--allowed-domain=b\u00fccher.example"],
             ["--verbose"], ["https://corp.example/"]):
    proc = run(args, b"https://corp.example/\n")
    check(proc.returncode == 2, f"{args}: exit status {proc.returncode}")
    check(proc.stdout == b"", f"{args}: wrote {proc.stdout!r}")
    check(proc.stderr.startswith(b"navigation-probe: "), f"{args}: stderr {proc.stderr!r}")

# Sign-in hosts: exact and leading-dot entries, separated by "," or ";"; https only.
sign_in_lines = b"\n".join([
    b"https://login.idp.test/authorize", b"https://a.login.idp.test/", b"http://login.idp.test/",
    b"https://x.sso.example.net/", b"https://evilsso.example.net/", b"https://corp.example/", b""])
for option in (["--sign-in-hosts", "login.idp.test,.sso.example.net"],
               ["--sign-in-hosts=login.idp.test;.sso.example.net"]):
    proc = run(["--allowed-domain", "corp.example", *option], sign_in_lines)
    got = [json.loads(line)["decision"] for line in proc.stdout.splitlines()]
    check(proc.returncode == 0 and got == ["allow-sign-in", "open-external", "open-external", "allow-sign-in",
                                           "open-external", "allow"], f"{option}: {got} {proc.stderr!r}")
# No sign-in hosts ("" or the product build's empty default): the provider is an outside address.
for option in (["--sign-in-hosts", ""], []):
    proc = run(["--allowed-domain", "corp.example", *option], b"https://login.idp.test/\n")
    check(proc.returncode == 0 and json.loads(proc.stdout)["decision"] == "open-external",
          f"{option}: {proc.stdout!r} {proc.stderr!r}")
# Bad lists name the entry: its form, a whole top-level domain, an entry inside the domain, empty entries.
for value, words in (("Login.idp.test", b'"Login.idp.test" is invalid'), ("login.idp.test.", b"is invalid"),
                     ("login.idp.test:443", b"is invalid"), ("a.test,,b.test", b'entry "" is invalid'),
                     (".test", b"top-level domain"), ("sso.corp.example", b"redundant"),
                     (".corp.example", b"redundant"), ("login.idp.test, sso.test", b'" sso.test" is invalid')):
    proc = run(["--allowed-domain", "corp.example", "--sign-in-hosts", value], b"https://corp.example/\n")
    check(proc.returncode == 2 and proc.stdout == b"" and words in proc.stderr,
          f"--sign-in-hosts {value!r}: {proc.returncode} {proc.stderr!r}")
proc = run(["--sign-in-hosts"], b"")
check(proc.returncode == 2 and b"needs a LIST" in proc.stderr, f"--sign-in-hosts alone: {proc.stderr!r}")

proc = run(["--help"], b"")
check(proc.returncode == 0 and b"--allowed-domain NAME" in proc.stdout and b"--sign-in-hosts LIST" in proc.stdout,
      f"--help: {proc.stdout!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("navigation-probe: all checks passed")
