"""Stands for the accessibility bus launcher on a session bus of its own, handing out the address
of the real accessibility bus: a program on that session bus finds the screen reader only from
the moment this runs.

usage: late_a11y_bus.py A11Y_BUS_ADDRESS   (on the session bus of DBUS_SESSION_BUS_ADDRESS)
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

STATUS = "org.a11y.Status"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Bus(dbus.service.Object):
    def __init__(self, conn, address):
        super().__init__(conn, "/org/a11y/bus")
        self.address = address

    @dbus.service.method("org.a11y.Bus", out_signature="s")
    def GetAddress(self):
        return self.address

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == STATUS and name in ("IsEnabled", "ScreenReaderEnabled"):
            return dbus.Boolean(True)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != STATUS:
            return {}
        return {"IsEnabled": dbus.Boolean(True), "ScreenReaderEnabled": dbus.Boolean(True)}


def main():
    DBusGMainLoop(set_as_default=True)
    conn = dbus.SessionBus()
    bus = Bus(conn, sys.argv[1])
    name = dbus.service.BusName("org.a11y.Bus", conn, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()


main()
