#!/usr/bin/python3
"""Sessions of a user with the staged tracker on a real X display.

Under a window manager (openbox) and a notification area (trayer), on tables that an outside
program (python3-dbf) filled while the tracker was closed, a session clicks and types its way
through the tracker's windows with xdotool, as a new user would, and ends it one of the ways a
user ends the program. The session passes when the program never ends on its own, shows no
error box, ends with exit code 0 where it was told to, has written its settings and leaves
every table readable with what the session saved in it.

Every step waits for what it brings about (a window on the screen or gone, the keyboard focus
in a window, the end of the program): it looks again at each change on the display and at the
end of the program, as they come; clicks and keys reach a window in the order they were sent,
so a step that only clicks needs no waiting. A step that never comes ends the session
with its name, a picture of the screen (in the test artifacts folder), the windows on the
display and the output of the program.

The program runs under the checker that ZV_SESSION_WRAPPER names, when it names one (valgrind:
it also sees what Qt's own code does with memory the program has freed, which AddressSanitizer
does not), with core dumps on.

Usage: desktop_session.py STAGED_PROGRAM_FOLDER SCENARIO [ARTIFACTS_FOLDER]
Scenarios: see SCENARIOS at the end. Run on a display of its own (tests/scripts/own-display.sh).
"""

import os
import re
import resource
import select
import shutil
import subprocess
import sys
import tempfile
import time

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
FORMS = os.path.join(SOURCE, "resources", "forms")

# What happens on the display that has no event of the root window (the icon docked into the
# notification area, say) is looked at again after this many seconds without one.
QUIET_LOOK = 2
# A step that has not come after two minutes (of the clock, however slowly a busy machine runs
# the checks) is not coming.
STEP_LIMIT = 120

# Where the controls of the main window lie in its client area at its first-start size (940 by
# 740): its pages and panels are laid out by alignment, not by the positions of its form
# description.
MAIN = {
    "tickets page": (205, 110),
    "subtickets page": (284, 110),
    "statistics page": (683, 110),
    "first ticket": (214, 199),
    "edit ticket": (151, 403),
    "ticket work time": (526, 403),
    "add subticket": (57, 599),
    "exit button": (902, 50),
}
# The report pages of the statistics page.
REPORTS = [(153, 163), (352, 163), (472, 163), (596, 163), (701, 163), (812, 163), (99, 184), (256, 184), (360, 184)]
# The main window's caption and the program's message boxes: "Zentivor® 1.0.0.0".
PROGRAM_NAME = r"^\^?Zentivor\S* \d+\.\d+"
# The tabs of the ticket editor's pages in its client area: Qt lays them out by their texts.
TICKET_TABS = {"Default Ticket Information": (83, 10), "Quality Assurance Steps": (321, 10)}
# The contents of a page of a page control start below its tabs.
PAGE_OFFSET = (1, 22)


class SessionFailed(Exception):
    pass


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def xdotool(*arguments):
    subprocess.run(("xdotool",) + arguments, check=True, stdout=subprocess.DEVNULL)


# ---- the form descriptions: where a named control lies in its window's client area

def control_rectangle(form, name):
    """Left, top, width and height of the control `name` in the client area of the window
    described by resources/forms/<form>.form: its place adds up the places of the controls that
    hold it; the pages of a page control hold theirs below the tabs."""
    stack = []
    with open(os.path.join(FORMS, form + ".form"), encoding="latin-1") as description:
        for line in description:
            text = line.strip()
            found = re.match(r"object (\w+): (\w+)", text)
            if found:
                stack.append({"name": found.group(1), "class": found.group(2), "Left": 0, "Top": 0})
                continue
            if text == "end" and stack:
                control = stack.pop()
                if control["name"] == name:
                    left, top = 0, 0
                    for holder in stack[1:]:
                        left += holder["Left"]
                        top += holder["Top"]
                        if holder["class"] == "TTabSheet":
                            left += PAGE_OFFSET[0]
                            top += PAGE_OFFSET[1]
                    return left + control["Left"], top + control["Top"], control["Width"], control["Height"]
                continue
            found = re.match(r"(Left|Top|Width|Height) = (-?\d+)$", text)
            if found and stack:
                stack[-1][found.group(1)] = int(found.group(2))
    raise SessionFailed("no control %s in the form %s" % (name, form))


# ---- the display

class Window:
    def __init__(self, window_id, name):
        self.id = window_id
        self.name = name

    def info(self):
        text = run("xwininfo", "-id", self.id)
        values = {}
        for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"), ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                             ("width", r"Width:\s+(\d+)"), ("height", r"Height:\s+(\d+)")):
            found = re.search(pattern, text)
            values[key] = int(found.group(1)) if found else 0
        values["viewable"] = "IsViewable" in text
        return values

    def viewable(self):
        return self.info()["viewable"]


class DisplayEvents:
    """The changes on the display as they come: the root window's children made, mapped, unmapped,
    moved and gone (the window manager's frames, menus and drop-down lists, the notification
    area) and its properties (the active window, the window list). xev reports them, one text
    each."""

    def __init__(self):
        self.xev = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event", "property"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pipe = self.xev.stdout.fileno()
        os.set_blocking(self.pipe, False)
        self.received = b""
        # It listens once a change of our own comes through: one made before it listened is
        # not reported, and is made again.
        deadline = time.monotonic() + STEP_LIMIT
        while b"_ZV_SESSION" not in self.received:
            if time.monotonic() > deadline:
                raise SessionFailed("xev reports no change on the display")
            subprocess.run(["xprop", "-root", "-f", "_ZV_SESSION", "8s", "-set", "_ZV_SESSION", "listening"], check=True)
            self.wait([], QUIET_LOOK)

    def wait(self, others, timeout):
        """Waits up to `timeout` seconds for the next change on the display, or for one of the
        descriptors `others` to become readable; true when something came."""
        ready = select.select([self.pipe] + others, [], [], max(timeout, 0))[0]
        self.received = b""
        if self.pipe in ready:
            while True:
                try:
                    chunk = os.read(self.pipe, 65536)
                except BlockingIOError:
                    break
                if not chunk:
                    raise SessionFailed("xev ended")
                self.received += chunk
        return bool(ready)

    def close(self):
        self.xev.kill()
        self.xev.wait()


class Session:
    def __init__(self, staged, artifacts):
        self.artifacts = artifacts
        self.work = tempfile.mkdtemp(prefix="zv-session.")
        self.program_folder = os.path.join(self.work, "program")
        self.step = ""
        self.step_started = time.monotonic()
        self.helpers = []
        self.program = None
        self.program_end = None  # readable once the program has ended
        self.events = None
        self.output = os.path.join(self.work, "zentivor.log")
        shutil.copytree(staged, self.program_folder)
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        self.environment = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        # Without a session bus Qt docks the icon the XEmbed way, into trayer.
        self.environment.pop("DBUS_SESSION_BUS_ADDRESS", None)

    # ---- steps

    def begin(self, step):
        self.step = step
        self.step_started = time.monotonic()

    def fail(self, text):
        picture = ""
        if self.artifacts:
            os.makedirs(self.artifacts, exist_ok=True)
            picture = os.path.join(self.artifacts, "desktop-session-%s.png" % re.sub(r"\W+", "-", self.step))
            run("import", "-window", "root", picture)
        message = ["FAIL: %s (step \"%s\", %d s)" % (text, self.step, time.monotonic() - self.step_started)]
        if picture:
            message.append("the screen: " + picture)
        message.append("--- the program's windows (id, name, passing by the window manager, on the screen)")
        for window_id, name, override in self.program_windows(viewable_only=False):
            message.append("%s %r %s %s" % (window_id, name, override, Window(window_id, name).viewable()))
        message.append("--- windows on display " + os.environ.get("DISPLAY", ""))
        message.append(run("xwininfo", "-root", "-tree"))
        message.append("--- output of the program")
        message.append(self.program_output())
        raise SessionFailed("\n".join(message))

    def wait_for(self, what, check):
        """Waits until check() answers something true, and returns it: it asks again at each
        change on the display. The program ending on its own meanwhile fails the session."""
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            answer = check()
            if answer:
                return answer
            if self.program is not None and self.program.poll() is not None:
                self.fail("the program ended (exit status %s) while waiting for %s" % (self.program.returncode, what))
            if time.monotonic() > deadline:
                self.fail("never came: " + what)
            self.events.wait([self.program_end] if self.program_end is not None else [],
                             min(QUIET_LOOK, deadline - time.monotonic()))

    def program_output(self):
        try:
            with open(self.output, errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    # ---- the desktop

    def start_desktop(self):
        """The display (own-display.sh gives it accepting clients) with a window manager and a
        notification area."""
        self.begin("desktop")
        self.events = DisplayEvents()
        self.start_helper(["openbox", "--sm-disable"], "openbox")
        self.wait_for("the window manager", lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        self.start_helper(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100",
                           "--height", "32"], "trayer")
        self.wait_for("the notification area", lambda: "Window id" in run("xwininfo", "-name", "panel"))

    def start_helper(self, command, name):
        log = open(os.path.join(self.work, name + ".log"), "w")
        self.helpers.append(subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=self.environment))

    def fill_tables(self, settings):
        sys.path.insert(0, HERE)
        import fill_tables
        fill_tables.fill(os.path.join(self.program_folder, "databases"))
        with open(os.path.join(self.program_folder, "Ovralun.ini"), "w", newline="") as ini:
            ini.write("[Settings]\r\n")
            for key, value in settings.items():
                ini.write("%s=%s\r\n" % (key, value))

    def start_program(self):
        self.begin("start")

        def core_dumps():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        log = open(self.output, "w")
        wrapper = os.environ.get("ZV_SESSION_WRAPPER", "").split()
        self.program = subprocess.Popen(wrapper + [os.path.join(self.program_folder, "zentivor")], cwd=self.program_folder,
                                        stdout=log, stderr=subprocess.STDOUT, env=self.environment,
                                        preexec_fn=core_dumps)
        self.program_end = os.pidfd_open(self.program.pid)
        # The post-start step has run once the caption carries the version; the program's boxes
        # carry the same name.
        self.main = self.wait_for("the main window", lambda: next(
            (window for window in self.named_windows()
             if re.search(PROGRAM_NAME, window.name) and window.info()["width"] >= 900), None))
        self.wait_for("the icon in the notification area", self.tray_icon)

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.program_end is not None:
            os.close(self.program_end)
        for helper in reversed(self.helpers):
            if helper.poll() is None:
                helper.terminate()
                helper.wait()
        if self.events is not None:
            self.events.close()

    # ---- windows

    def program_windows(self, viewable_only=True):
        """The program's top-level windows on the screen, as (id, name, override-redirect)."""
        windows = []
        for line in run("xwininfo", "-root", "-children").splitlines():
            found = re.match(r'\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \("zentivor" "zentivor"\)', line)
            if not found:
                continue
            window_id = found.group(1)
            details = run("xwininfo", "-id", window_id, "-all")
            if viewable_only and "IsViewable" not in details:
                continue
            windows.append((window_id, found.group(2) or "", "Override Redirect State: yes" in details))
        return windows

    def named_windows(self):
        """The program's managed windows on the screen: the window manager puts each in a frame,
        so they are found by their names."""
        windows = []
        for window_id in run("xdotool", "search", "--onlyvisible", "--class", "zentivor").split():
            name = run("xdotool", "getwindowname", window_id).strip()
            windows.append(Window(window_id, name))
        return windows

    def find_window(self, pattern):
        for window in self.named_windows():
            if re.search(pattern, window.name):
                return window
        return None

    def wait_window(self, pattern, refuse=None):
        """Waits for a window whose name matches `pattern`; a box of the program (named like
        the program, other than the main window) that comes instead fails the session with the
        text `refuse`."""
        def check():
            if refuse is not None:
                for window in self.named_windows():
                    if re.search(PROGRAM_NAME, window.name) and window.id != self.main.id:
                        self.fail(refuse)
            return self.find_window(pattern)
        return self.wait_for("a window named like '%s'" % pattern, check)

    def wait_gone(self, window):
        self.wait_for("the window '%s' to go" % window.name, lambda: not window.viewable())

    def wait_focus(self, window):
        self.wait_for("the keyboard in the window '%s'" % window.name,
                      lambda: run("xdotool", "getwindowfocus").strip() == str(int(window.id, 0)))

    def wait_popup(self):
        """A menu or drop-down list of the program on the screen: a window that passes by the
        window manager and is no tool tip."""
        def popup():
            for window_id, _, override in self.program_windows():
                if override and "_NET_WM_WINDOW_TYPE_TOOLTIP" not in run("xprop", "-id", window_id,
                                                                           "_NET_WM_WINDOW_TYPE"):
                    return Window(window_id, "popup")
            return None
        return self.wait_for("a menu or drop-down list", popup)

    def click(self, window, x, y, button=1):
        place = window.info()
        xdotool("mousemove", str(place["x"] + x), str(place["y"] + y), "click", str(button))

    def click_control(self, window, form, name, at_right=False):
        left, top, width, height = control_rectangle(form, name)
        self.click(window, left + (width - 8 if at_right else width // 2), top + height // 2)

    def type_into(self, window, form, name, text):
        self.click_control(window, form, name)
        self.wait_focus(window)
        xdotool("type", "--delay", "20", text)

    def key(self, window, key):
        self.wait_focus(window)
        xdotool("key", key)

    # ---- the notification area

    def tray_icon(self):
        for line in run("xwininfo", "-name", "panel", "-tree").splitlines():
            if '("zentivor" "zentivor")' in line:
                icon = Window(line.split()[0], "icon")
                place = icon.info()
                if place["viewable"] and place["width"] > 0:
                    return icon
        return None

    def tray_menu(self):
        """Opens the icon's menu (a right click on the icon) and returns it."""
        icon = self.wait_for("the icon in the notification area", self.tray_icon)
        place = icon.info()
        # The pointer comes into the icon first, as a hand's does: a click without it, where
        # the pointer already was, may find the icon not yet told that it is under it.
        xdotool("mousemove", str(place["x"] - 40), str(place["y"] + place["height"] + 40))
        self.click(icon, place["width"] // 2, place["height"] // 2, button=3)
        return self.wait_popup()

    def tray_choose(self, lower_half):
        """Chooses About (the upper half of the icon's menu) or Exit (the lower half)."""
        menu = self.tray_menu()
        place = menu.info()
        self.click(menu, place["width"] // 2, place["height"] * (3 if lower_half else 1) // 4)

    # ---- the end

    def confirm_exit(self):
        """Answers Yes to "Are you sure?" and waits for the program to end."""
        box = self.wait_window("^Confirm$")
        self.key(box, "Return")
        self.begin("end")
        try:
            self.program.wait(timeout=STEP_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after Yes")
        if self.program.returncode != 0:
            self.fail("the program ended with exit status %d" % self.program.returncode)
        cores = [name for name in os.listdir(self.program_folder) if name.startswith("core")]
        if cores:
            self.fail("the program left a core dump: " + ", ".join(cores))

    def check_end(self, tickets, subtickets, worktime):
        """Whatever the way out, the settings were written and every table holds what was saved."""
        with open(os.path.join(self.program_folder, "Ovralun.ini"), encoding="latin-1") as ini:
            text = ini.read()
        if "ActivePage=" not in text:
            self.fail("the settings of the session were not written")
        databases = os.path.join(self.program_folder, "databases")
        for name, expected in (("Tickets.dbf", tickets), ("Subtickets.dbf", subtickets), ("Worktime.dbf", worktime),
                               ("product.dbf", None), ("Lists.dbf", None)):
            records = list(dbfread.DBF(os.path.join(databases, name), encoding="cp1252"))
            if expected is not None and len(records) != expected:
                self.fail("%s holds %d records, not %d" % (name, len(records), expected))
        return list(dbfread.DBF(os.path.join(databases, "Tickets.dbf"), encoding="cp1252"))


# ---- what a session does

TICKET_FORM = "Tmainissuefrm"
TICKET_EDITOR = "^Ticket Form$"
ERROR_BOX = "an error box came up"


def edit_first_ticket(session):
    session.begin("edit the first ticket")
    session.click(session.main, *MAIN["tickets page"])
    session.click(session.main, *MAIN["first ticket"])
    session.click(session.main, *MAIN["edit ticket"])
    # The first edit of a run is where a QA level worked out on empty lists raised an error box.
    return session.wait_window(TICKET_EDITOR, refuse="an error box came before the ticket editor")


def take_through_qa_steps(session, editor):
    """On "Quality Assurance Steps": the people typed, the three closures ticked, "Approved",
    the approval date ticked, "Refresh QA status"."""
    session.begin("quality assurance steps")
    session.click(editor, *TICKET_TABS["Quality Assurance Steps"])
    for name, person in (("cb_investigate", "Anna Berg"), ("cb_assigned", "Bela Kis"), ("cb_verify", "Carla Dunn"),
                         ("approvedby", "Anna Berg")):
        session.type_into(editor, TICKET_FORM, name, person)
    for name in ("investigate", "resolve", "verify"):
        left, top, _, height = control_rectangle(TICKET_FORM, name)
        session.click(editor, left + 10, top + height // 2)  # the picker's check box
    session.type_into(editor, TICKET_FORM, "approvalstatus", "Approved")
    left, top, _, height = control_rectangle(TICKET_FORM, "approvaldate")
    session.click(editor, left + 10, top + height // 2)
    session.click_control(editor, TICKET_FORM, "refreshqabtn")


def open_status_list(session, editor):
    """The "Default Ticket Information" page, the Status drop-down opened, and "Open" (the
    second of its four items, the ticket's own status) chosen in it."""
    session.begin("status drop-down")
    session.click(editor, *TICKET_TABS["Default Ticket Information"])
    session.click_control(editor, TICKET_FORM, "cb_status", at_right=True)
    drop_down = session.wait_popup()
    place = drop_down.info()
    session.click(drop_down, place["width"] // 2, place["height"] * 3 // 8)
    session.wait_for("the drop-down to close", lambda: not drop_down.viewable())


def save_ticket(session, editor):
    session.begin("save the ticket")
    session.click_control(editor, TICKET_FORM, "btn_ok")
    session.wait_gone(editor)


def add_record(session, step, page, command, caption, form, texts):
    """On the page of the main window, the command opens the editor `caption`; the texts
    (control name, text) are typed into it, and OK saves."""
    session.begin(step)
    session.click(session.main, *MAIN[page])
    session.click(session.main, *MAIN[command])
    editor = session.wait_window("^%s$" % caption, refuse=ERROR_BOX)
    for name, text in texts:
        session.type_into(editor, form, name, text)
    session.click_control(editor, form, "btn_ok")
    session.wait_gone(editor)


def add_subticket(session):
    add_record(session, "add a sub-ticket", "subtickets page", "add subticket", "Sub Issue Record", "Tsubissuefrm",
               [("ed_subject", "Sub-ticket of the session"), ("cb_status", "Open")])


def add_work_time(session):
    add_record(session, "add a work-time entry", "tickets page", "ticket work time", "WorkTime Form", "Tworkfrm",
               [("cb_assigned", "Bela Kis"), ("comment", "Worked on it in the session")])


def tray_menu_opened_and_closed(session):
    """The icon's menu opened, and closed again by a click on the empty desktop below the
    main window."""
    session.begin("the icon's menu")
    menu = session.tray_menu()
    place = session.main.info()
    xdotool("mousemove", str(place["x"] + place["width"] // 2), str(place["y"] + place["height"] + 60), "click", "1")
    session.wait_for("the icon's menu to close", lambda: not menu.viewable())


def minimise_and_restore(session):
    session.begin("minimise and restore")
    xdotool("windowminimize", session.main.id)
    session.wait_for("the main window to be minimised", lambda: not session.main.viewable())
    xdotool("windowactivate", session.main.id)
    session.wait_for("the main window to come back", session.main.viewable)
    session.wait_focus(session.main)


def about_from_tray(session):
    session.begin("About from the icon's menu")
    session.tray_choose(lower_half=False)
    about = session.wait_window("^Info ", refuse=ERROR_BOX)
    session.key(about, "Return")
    session.wait_gone(about)


def statistics(session):
    session.begin("statistics")
    session.click(session.main, *MAIN["statistics page"])
    for report in REPORTS:
        session.click(session.main, *report)


def qa_steps_session(session):
    """The first ticket through its QA steps, the Status drop-down opened afterwards, saved."""
    editor = edit_first_ticket(session)
    take_through_qa_steps(session, editor)
    open_status_list(session, editor)
    save_ticket(session, editor)


def whole_session(session):
    """The ticket through its QA steps and saved, a sub-ticket and a work-time entry added to
    it, the icon's menu opened, the main window minimised and restored, About from the icon's
    menu and every statistics page."""
    qa_steps_session(session)
    add_subticket(session)
    add_work_time(session)
    tray_menu_opened_and_closed(session)
    minimise_and_restore(session)
    about_from_tray(session)
    statistics(session)


def end_by_tray_exit(session):
    session.begin("Exit from the icon's menu")
    session.tray_choose(lower_half=True)
    session.confirm_exit()


def end_by_exit_button(session):
    session.begin("the Exit button")
    session.click(session.main, *MAIN["exit button"])
    session.confirm_exit()


def end_by_closing(session):
    """The window manager's close (Alt+F4), as its title bar's close button asks."""
    session.begin("closing the main window")
    session.key(session.main, "alt+F4")
    session.confirm_exit()


# Each scenario: the session, the way out, and the sub-tickets and work-time entries it saves.
SCENARIOS = {
    "qa-steps": (qa_steps_session, end_by_exit_button, 0),
    "tray-exit": (whole_session, end_by_tray_exit, 1),
    "exit-button": (whole_session, end_by_exit_button, 1),
    "close-window": (whole_session, end_by_closing, 1),
}


def check_saved_ticket(session, tickets):
    ticket = next(record for record in tickets if record["TICKETID"].strip() == "#T01")
    if ticket["QALEVEL"] != 5 or ticket["ACTION"].strip() != "Approve" or ticket["APPRSTATUS"].strip() != "Approved":
        session.fail("the ticket was saved as level %s, action '%s', approval '%s'" %
                     (ticket["QALEVEL"], ticket["ACTION"], ticket["APPRSTATUS"]))


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in SCENARIOS:
        print("usage: desktop_session.py STAGED_PROGRAM_FOLDER {%s} [ARTIFACTS_FOLDER]" % ",".join(SCENARIOS))
        return 2
    wrapper = os.environ.get("ZV_SESSION_WRAPPER", "").split()
    for tool in ("openbox", "trayer", "xdotool", "xwininfo", "xprop", "xev", "import") + tuple(wrapper[:1]):
        if shutil.which(tool) is None:
            print("missing %s (scripts/install-deps.sh installs it)" % tool)
            return 1
    steps, ending, added = SCENARIOS[sys.argv[2]]
    session = Session(sys.argv[1], sys.argv[3] if len(sys.argv) > 3 else "")
    try:
        session.fill_tables({"OpenSite": 1, "AskExit": 1, "AutoQALevel": 1, "QASteps": 1, "AutoHistory": 1})
        session.start_desktop()
        session.start_program()
        steps(session)
        ending(session)
        session.begin("the tables")
        check_saved_ticket(session, session.check_end(tickets=24, subtickets=added, worktime=added))
    except SessionFailed as failure:
        print(failure)
        return 1
    finally:
        session.stop()
        shutil.rmtree(session.work, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
