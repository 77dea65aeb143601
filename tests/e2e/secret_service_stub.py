"""Owns the Secret Service's bus name on the session bus given in DBUS_SESSION_BUS_ADDRESS and answers
the bus's standard Peer calls, as a running Secret Service does; it stores nothing. Enough for a test of
whether a program finds a Secret Service answering. Prints "ready" once the name is owned. Run with the
Python that has PyGObject (Debian's python3-gi)."""

import sys

from gi.repository import Gio, GLib


def main():
    loop = GLib.MainLoop()

    def acquired(_connection, _name):
        print("ready", flush=True)

    def lost(_connection, _name):
        sys.exit(1)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, None,
                     acquired, lost)
    loop.run()


if __name__ == "__main__":
    main()
