"""A screen reader's view of the window, over AT-SPI (pyatspi, as Orca uses).

Presses Start through the Start button's own action, counts the readout's
name changes (what a screen reader hears) until the run is over, then reads
every cell and the readout and prints them, one a line:
    announcements N
    Reading 1: 2.551 V
    ...
    Mean: 2.551 V
Usage: accessibility_client.py DEVICE_LOG
"""
import sys
import time

import pyatspi
from gi.repository import GLib

device_log = sys.argv[1]
registry = pyatspi.Registry


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def application():
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for app in registry.getDesktop(0):
            if app is not None and app.name == "Vantrel":
                for acc in walk(app):
                    if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name == "Start":
                        return app
        time.sleep(0.2)
    sys.exit("accessibility_client: the window never appeared on the accessibility bus")


def answers():
    with open(device_log) as log:
        return sum(1 for line in log if line.startswith("answer "))


app = application()
start = next(a for a in walk(app) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Start")
announced = []


def on_name(event):
    # Qt's bridge sends the object, not its new name: ask it.
    source = event.source
    source.clear_cache()
    if source.name.startswith("Mean"):
        announced.append(source.name)


registry.registerEventListener(on_name, "object:property-change:accessible-name")
state = {"pressed": False, "done_at": None, "began": time.monotonic()}


def step():
    if not state["pressed"]:
        state["pressed"] = True
        start.queryAction().doAction(0)
    elif state["done_at"] is None and answers() >= 32:
        state["done_at"] = time.monotonic()
    elif state["done_at"] is not None and time.monotonic() - state["done_at"] > 1.5:
        registry.stop()  # late events have had their time
        return False
    if time.monotonic() - state["began"] > 30:
        registry.stop()
        return False
    return True


GLib.timeout_add(100, step)
registry.start()

print("announcements", len(announced))
for acc in walk(app):
    acc.clear_cache()
    if acc.getRole() == pyatspi.ROLE_LABEL or acc.getRole() == pyatspi.ROLE_STATIC:
        if acc.name.startswith(("Reading ", "Mean")):
            print(acc.name)
