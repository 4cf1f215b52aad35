#!/usr/bin/python3
# Stand-in for the desktop's notification service (org.freedesktop.Notifications) on the session bus the
# environment names: it answers Notify like a notification daemon and writes each notification it was
# given to its standard output as one JSON line; "ready" comes first, once it owns the service's name.
# Test tool only, never shipped.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.Notifications'


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/org/freedesktop/Notifications')
        self.next_id = 1

    @dbus.service.method(NAME, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        given = int(replaces_id) or self.next_id
        if given == self.next_id:
            self.next_id += 1
        urgency = hints.get('urgency')
        print(json.dumps({
            'id': given, 'app_name': str(app_name), 'replaces_id': int(replaces_id), 'summary': str(summary),
            'body': str(body), 'urgency': None if urgency is None else int(urgency),
            'expire_timeout': int(expire_timeout),
        }, ensure_ascii=False), flush=True)
        return dbus.UInt32(given)

    @dbus.service.method(NAME, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body']

    @dbus.service.method(NAME, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ['velko-notification-standin', 'velko', '1', '1.2']

    @dbus.service.method(NAME, in_signature='u', out_signature='')
    def CloseNotification(self, notification_id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # Kept referenced for the life of the loop: the name is ours as long as it is.
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = Notifications(bus)
    print('ready', flush=True)
    GLib.MainLoop().run()
    del name, service


if __name__ == '__main__':
    sys.exit(main())
