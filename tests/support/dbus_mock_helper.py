"""Mocked logind and timedated on the private bus this script runs on.

Run under dbus-run-session. Prints "ADDRESS <bus address>" once both mocks
answer, then serves one command per line on stdin, one answer line each:
  inhibitors     -> "INHIBITORS <n> <what,who,why,mode>..."
  settime        -> "CALLS <usec>:<relative>:<interactive>;..."
  refuse         -> SetTime answers the refusal timedated gives while NTP is on
  ntprefuses     -> SetTime refuses as timedated does exactly while the NTP property is on
  ntp on|off     -> sets the NTP property (SetNTP)
  denysettime    -> SetTime answers what polkit gives a caller without the right who may not be asked
  poweroff       -> "CALLS <interactive>;..." of logind's PowerOff
  denypoweroff   -> PowerOff answers AccessDenied
  sleep, resume  -> logind announces PrepareForSleep(true) or (false); "OK"
  quit
"""
import os
import subprocess
import sys
import time

import dbus
import dbusmock

MOCK_IFACE = dbusmock.MOCK_IFACE


def main():
    address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    mocks = [subprocess.Popen([sys.executable, "-m", "dbusmock", "--session", "--template", t],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
             for t in ("logind", "timedated")]
    try:
        bus = dbus.SessionBus()
        deadline = time.monotonic() + 20
        while not (bus.name_has_owner("org.freedesktop.login1") and bus.name_has_owner("org.freedesktop.timedate1")):
            if time.monotonic() > deadline:
                print("FAILED mocks did not start", flush=True)
                return 1
            time.sleep(0.05)
        login = bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")
        timedate = bus.get_object("org.freedesktop.timedate1", "/org/freedesktop/timedate1")
        print("ADDRESS " + address, flush=True)
        for line in sys.stdin:
            command = line.strip()
            if command == "inhibitors":
                found = login.ListInhibitors(dbus_interface="org.freedesktop.login1.Manager")
                print("INHIBITORS %d %s" % (len(found), " ".join(",".join(str(x) for x in i[:4]) for i in found)),
                      flush=True)
            elif command == "settime":
                calls = timedate.GetMethodCalls("SetTime", dbus_interface=MOCK_IFACE)
                print("CALLS " + ";".join("%d:%d:%d" % (int(a[0]), bool(a[1]), bool(a[2])) for _, a in calls),
                      flush=True)
            elif command == "refuse":
                timedate.AddMethod("org.freedesktop.timedate1", "SetTime", "xbb", "",
                                   "raise dbus.exceptions.DBusException('Automatic time synchronization is enabled', "
                                   "name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')",
                                   dbus_interface=MOCK_IFACE)
                print("OK", flush=True)
            elif command == "ntprefuses":
                timedate.AddMethod("org.freedesktop.timedate1", "SetTime", "xbb", "",
                                   "if self.Get('org.freedesktop.timedate1', 'NTP'):\n"
                                   "    raise dbus.exceptions.DBusException("
                                   "'Automatic time synchronization is enabled', "
                                   "name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')",
                                   dbus_interface=MOCK_IFACE)
                print("OK", flush=True)
            elif command in ("ntp on", "ntp off"):
                timedate.SetNTP(command == "ntp on", False, dbus_interface="org.freedesktop.timedate1")
                print("OK", flush=True)
            elif command == "denysettime":
                timedate.AddMethod("org.freedesktop.timedate1", "SetTime", "xbb", "",
                                   "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                                   "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')",
                                   dbus_interface=MOCK_IFACE)
                print("OK", flush=True)
            elif command == "poweroff":
                calls = login.GetMethodCalls("PowerOff", dbus_interface=MOCK_IFACE)
                print("CALLS " + ";".join("%d" % bool(a[0]) for _, a in calls), flush=True)
            elif command == "denypoweroff":
                login.AddMethod("org.freedesktop.login1.Manager", "PowerOff", "b", "",
                                "raise dbus.exceptions.DBusException('Operation not permitted', "
                                "name='org.freedesktop.DBus.Error.AccessDenied')",
                                dbus_interface=MOCK_IFACE)
                print("OK", flush=True)
            elif command in ("sleep", "resume"):
                login.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                 [dbus.Boolean(command == "sleep")], dbus_interface=MOCK_IFACE)
                print("OK", flush=True)
            elif command == "quit":
                break
            else:
                print("UNKNOWN", flush=True)
    finally:
        for m in mocks:
            m.terminate()
        for m in mocks:
            try:
                m.wait(timeout=5)
            except subprocess.TimeoutExpired:
                m.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
