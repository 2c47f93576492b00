#!/usr/bin/python3
# Records the accessibility events the running zorvane sends on the accessibility bus for SECONDS:
# the event types a screen reader listens to (Orca's own list), one line an event, written to
# stdout as it comes:
#   SECONDS_SINCE_START<TAB>TYPE<TAB>ROLE<TAB>NAME<TAB>VALUE
# VALUE is the object's current value for a value change, else empty. Once it listens, it writes
# "listening" to READY_FILE when one is given, so that keys are pressed only after it hears.
# At the end it prints, on stderr, each type and object with its count per second.
#   accessible-events.py SECONDS [READY_FILE]
import sys
import time
from collections import Counter

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# What Orca 43 and 48 register for on start (their debug logs' "registering listener for").
EVENTS = [
    "focus:",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:text-caret-moved",
    "object:text-changed:delete",
    "object:text-changed:insert",
    "object:text-selection-changed",
    "object:text-attributes-changed",
    "object:active-descendant-changed",
    "object:children-changed:add",
    "object:children-changed:remove",
    "object:selection-changed",
    "object:state-changed:active",
    "object:state-changed:busy",
    "object:state-changed:checked",
    "object:state-changed:expanded",
    "object:state-changed:focused",
    "object:state-changed:indeterminate",
    "object:state-changed:pressed",
    "object:state-changed:selected",
    "object:state-changed:sensitive",
    "object:state-changed:showing",
    "object:announcement",
    "window:activate",
    "window:deactivate",
    "window:create",
    "window:destroy",
]


def ask(query, default=""):
    try:
        return query()
    except GLib.Error:
        return default  # the object went away under the question


def main():
    seconds = float(sys.argv[1])
    ready = sys.argv[2] if len(sys.argv) > 2 else None
    counts = Counter()
    start = None

    def on_event(event):
        if start is None:
            return
        source = event.source
        app = ask(lambda: source.get_application())
        if app is None or ask(app.get_name) != "zorvane":
            return
        role = ask(source.get_role_name)
        name = ask(source.get_name)
        value = ""
        if "value" in event.type:
            if "Value" in ask(source.get_interfaces, []):
                value = f"{ask(lambda: Atspi.Value.get_current_value(source), float('nan')):g}"
        counts[(event.type, role, name)] += 1
        print(f"{time.monotonic() - start:.3f}\t{event.type}\t{role}\t{name}\t{value}", flush=True)

    listener = Atspi.EventListener.new(on_event)
    for kind in EVENTS:
        listener.register(kind)
    start = time.monotonic()
    if ready:
        with open(ready, "w") as f:
            f.write("listening\n")
    GLib.timeout_add(int(seconds * 1000), lambda: Atspi.event_quit() or False)
    Atspi.event_main()
    for (kind, role, name), n in counts.most_common():
        print(f"{n / seconds:6.1f}/s  {n:4d}  {kind}  [{role} | {name}]", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
