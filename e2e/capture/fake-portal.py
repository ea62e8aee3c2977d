#!/usr/bin/python3
"""A stand-in for the desktop portal's ScreenCast interface on a private session bus, for kestrun-capture's
Wayland path. Run inside dbus-run-session:

    fake-portal.py [--cancel METHOD] -- PROGRAM ARGS...

Owns org.freedesktop.portal.Desktop, answers every request as a real portal does (a Request object path
now, its Response signal afterwards), hands out node 42 and a descriptor of /dev/null as the PipeWire
remote, runs PROGRAM without DISPLAY under a Wayland display name, and prints one JSON object: the calls
it received with their options, PROGRAM's exit code and its standard error.
"""
import json
import os
import subprocess
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectSources">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="h" direction="out"/>
    </method>
    <property name="AvailableCursorModes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
NODE = 42

arguments = sys.argv[1:]
cancel = None
if arguments[:1] == ["--cancel"]:
    cancel, arguments = arguments[1], arguments[2:]
program = arguments[arguments.index("--") + 1 :]
calls = []
loop = GLib.MainLoop()
result = {}


def on_call(connection, sender, path, interface, method, parameters, invocation):
    values = parameters.unpack()
    options = values[-1]
    calls.append({"method": method, "options": {k: v for k, v in options.items() if k != "handle_token"}})
    if method == "OpenPipeWireRemote":
        descriptors = Gio.UnixFDList.new()
        descriptors.append(os.open("/dev/null", os.O_RDONLY))
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), descriptors)
        return
    request = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["handle_token"])
    invocation.return_value(GLib.Variant("(o)", (request,)))
    if method == cancel:
        answer = GLib.Variant("(ua{sv})", (1, {}))
    elif method == "CreateSession":
        session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["session_handle_token"])
        answer = GLib.Variant("(ua{sv})", (0, {"session_handle": GLib.Variant("s", session)}))
    elif method == "Start":
        streams = GLib.Variant("a(ua{sv})", [(NODE, {"source_type": GLib.Variant("u", 1)})])
        answer = GLib.Variant("(ua{sv})", (0, {"streams": streams}))
    else:
        answer = GLib.Variant("(ua{sv})", (0, {}))
    GLib.idle_add(
        lambda: connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response", answer)
        and False
    )


def on_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 7 if name == "AvailableCursorModes" else 4)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object(PATH, node.interfaces[0], on_call, on_property, None)


def on_name(connection, name):
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    environment["WAYLAND_DISPLAY"] = "wayland-kestrun-test"
    child = subprocess.Popen(program, env=environment, stderr=subprocess.PIPE)

    def finished(pid, status):
        result["exitCode"] = os.waitstatus_to_exitcode(status)
        result["output"] = child.stderr.read().decode()
        loop.quit()

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, finished)


Gio.bus_own_name(
    Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None
)
GLib.timeout_add_seconds(60, loop.quit)
loop.run()
result["calls"] = calls
print(json.dumps(result))
