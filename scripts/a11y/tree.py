"""Reading a running tarnel through AT-SPI: find the application, walk its tree, describe items.

Shared by scripts/a11y-dump and the AT-SPI test. Runs on Debian's /usr/bin/python3 with
python3-pyatspi, on the session bus of the program being read.
"""
import time

import pyatspi

# Every wait is a ceiling: machines running this are shared and may be slow.
CEILING = 30.0
POLL = 0.05

# States worth printing.
SHOWN_STATES = [
    ("enabled", pyatspi.STATE_ENABLED),
    ("sensitive", pyatspi.STATE_SENSITIVE),
    ("focusable", pyatspi.STATE_FOCUSABLE),
    ("focused", pyatspi.STATE_FOCUSED),
    ("checkable", pyatspi.STATE_CHECKABLE),
    ("checked", pyatspi.STATE_CHECKED),
    ("editable", pyatspi.STATE_EDITABLE),
    ("read-only", pyatspi.STATE_READ_ONLY),
    ("selected", pyatspi.STATE_SELECTED),
    ("modal", pyatspi.STATE_MODAL),
    ("showing", pyatspi.STATE_SHOWING),
]


class Timeout(AssertionError):
    pass


def wait_for(what, probe, ceiling=CEILING):
    """Polls `probe` until it returns something true; returns that. Fails after `ceiling` s."""
    deadline = time.monotonic() + ceiling
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the tree changes under us while it is read
            last_error = error
        if time.monotonic() > deadline:
            raise Timeout("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(POLL)


def find_application(name="tarnel", ceiling=CEILING):
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        return None
    return wait_for("the application '%s' on the accessibility bus" % name, probe, ceiling)


def states(acc):
    state_set = acc.getState()
    return [label for label, state in SHOWN_STATES if state_set.contains(state)]


def has_state(acc, state):
    return acc.getState().contains(state)


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def text_of(acc):
    """The text an item holds (fields, static texts), or ''."""
    try:
        text = acc.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def showing(acc):
    """On screen now (Qt reports items scrolled out of view as neither showing nor visible)."""
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def walk(root, only_showing=False, depth=0):
    """(depth, item) for the root and every item below it. Qt leaves hidden items out of the
    tree; items scrolled out of view are in it, as a screen reader's review reaches them."""
    yield depth, root
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is None or (only_showing and not showing(child)):
            continue
        yield from walk(child, only_showing, depth + 1)


def describe(acc):
    parts = [acc.getRoleName(), repr(acc.name or "")]
    marks = states(acc)
    if marks:
        parts.append("[" + " ".join(marks) + "]")
    names = actions(acc)
    if names:
        parts.append("{" + " ".join(names) + "}")
    if acc.description:
        parts.append("(" + acc.description + ")")
    return " ".join(parts)


def dump(root, only_showing=False):
    return "\n".join("  " * depth + describe(acc) for depth, acc in walk(root, only_showing))


def counts(root, only_showing=True):
    """(named, unnamed) items below the application's frames, the frames themselves excluded;
    by default those on screen only."""
    named = unnamed = 0
    for depth, acc in walk(root, only_showing):
        if depth < 2:
            continue
        if acc.name:
            named += 1
        else:
            unnamed += 1
    return named, unnamed
