#!/usr/bin/python3
# Waits until the seek bar of the running zorvane reads at least SECONDS (its value on the
# accessibility bus, as a screen reader reads it), asked directly rather than through what Orca
# has said so far, which can be seconds late; with --focused, also until it has the focus. Exits 1
# when it has not within TIMEOUT seconds.
#   seek-bar-past.py SECONDS TIMEOUT [--focused]
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

NAME = "播放进度"


def find_bar():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "zorvane":
            found = find(app, 0)
            if found is not None:
                return found
    return None


def find(node, depth):
    if node.get_name() == NAME and "Value" in node.get_interfaces():
        return node
    if depth > 12:
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found = find(child, depth + 1)
            if found is not None:
                return found
    return None


def main():
    seconds, timeout = float(sys.argv[1]), float(sys.argv[2])
    focused = sys.argv[3:] == ["--focused"]
    deadline = time.monotonic() + timeout
    bar = None
    while time.monotonic() < deadline:
        try:
            bar = bar or find_bar()
            if (
                bar is not None
                and Atspi.Value.get_current_value(bar) >= seconds
                and (not focused or bar.get_state_set().contains(Atspi.StateType.FOCUSED))
            ):
                return 0
        except GLib.Error:
            bar = None  # the program's tree changed under the question: asked anew
        time.sleep(0.05)
    what = f"reach {seconds:g} s" + (" with the focus" if focused else "")
    print(f"seek-bar-past: the seek bar did not {what} in {timeout:g} s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
