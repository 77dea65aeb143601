"""The sign-in sheet as a user meets it: a second top-level window of the program, read off the screen
with tesseract, typed into with xdotool."""

import os
import re
import subprocess

import harness


def sheets(app):
    """The program's visible windows other than its main window."""
    main = app.window()
    return [w for w in app.windows() if w != main]


def wait_sheet(app, timeout=harness.TIMEOUT):
    return harness.poll(lambda: (sheets(app) or [None])[0], timeout, what="the sign-in sheet")


def wait_no_sheet(app, timeout=harness.TIMEOUT):
    harness.poll(lambda: not sheets(app), timeout, what="the sign-in sheet to close")


def read(app, window, tmp, name):
    """The text on `window`, as tesseract reads a grey, enlarged screenshot of it, in one line."""
    shot = os.path.join(tmp, f"{name}.png")
    big = os.path.join(tmp, f"{name}-big.png")
    subprocess.run(["import", "-window", str(window), shot], env=app.env, check=True, capture_output=True,
                   timeout=60)
    subprocess.run(["convert", shot, "-colorspace", "gray", "-resize", "300%", big], check=True,
                   capture_output=True, timeout=60)
    text = subprocess.run(["tesseract", big, "-", "--psm", "6"], check=True, capture_output=True, text=True,
                          timeout=120).stdout
    # Lines as the sheet wraps them are joined: the tests read sentences.
    return " ".join(text.split())


def wait_text(app, window, tmp, pattern, name="sheet"):
    """Reads `window` until `pattern` (a regular expression, case-insensitive) is on it; returns the text."""
    seen = []

    def check():
        text = read(app, window, tmp, f"{name}{len(seen)}")
        seen.append(text)
        return text if re.search(pattern, text, re.I) else None
    try:
        return harness.poll(check, interval=0.5, what=f"{pattern!r} on the sheet")
    except TimeoutError:
        raise AssertionError(f"{pattern!r} not on the sheet; last read: {seen[-1] if seen else ''!r}")


def keys(app, window, *names):
    app._xdotool("windowfocus", "--sync", window)
    app._xdotool("key", "--delay", 50, *names)


def type_text(app, window, text):
    app._xdotool("windowfocus", "--sync", window)
    app._xdotool("type", "--delay", 30, text)


def sign_in(app, window, user, password):
    """Types the user name into the focused field, Tab, the password, Enter."""
    type_text(app, window, user)
    keys(app, window, "Tab")
    type_text(app, window, password)
    keys(app, window, "Return")
