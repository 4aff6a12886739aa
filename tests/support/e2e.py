"""Helpers for end-to-end test scripts that run inside tests/support/sandbox-run.

A test script imports this module (tests/e2e/CMakeLists.txt puts tests/support on
PYTHONPATH), starts the client with start_client(), finds its window with
wait_for_window(), drives it with the window helpers, the tray (tray()) and the stand-in
(set_standin_script()), and checks what happened through the logs (requests(),
notifications(), opened_addresses()), the settings file and the X server. Every wait has a
bound and fails with a message that says what it waited for.
"""

import json
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass

SUPPORT_DIR = os.path.dirname(os.path.abspath(__file__))
if SUPPORT_DIR not in sys.path:
    sys.path.insert(0, SUPPORT_DIR)

POLL_INTERVAL_SECONDS = 0.05
COMMAND_TIMEOUT_SECONDS = 10
PRODUCT_NAME = "누리온빛"


class E2eError(AssertionError):
    pass


def environment(name):
    value = os.environ.get(name)
    if not value:
        raise E2eError(f"{name} is not set: run this script inside tests/support/sandbox-run")
    return value


def service_host():
    return environment("VELMOR_SERVICE_HOST")


def other_host():
    return environment("VELMOR_OTHER_HOST")


def app_url():
    return f"https://{service_host()}/app"


def artifacts_dir():
    path = environment("VELMOR_ARTIFACTS")
    os.makedirs(path, exist_ok=True)
    return path


# Waiting

def wait_until(condition, timeout, what):
    """Calls condition() until it returns something true, and returns that; fails after
    timeout seconds with a message naming what it waited for."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise E2eError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(POLL_INTERVAL_SECONDS)


def read_text(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read()
    except FileNotFoundError:
        return None


def read_json_lines(path):
    """The complete lines of a JSON-lines log (a line still being written is left out)."""
    text = read_text(path) or ""
    return [json.loads(line) for line in text.split("\n")[:-1] if line.strip()]


def wait_for_json_line(path, predicate, timeout, what, after=0):
    """The first record from index `after` on for which predicate(record) is true."""
    def find():
        for record in read_json_lines(path)[after:]:
            if predicate(record):
                return record
        return None
    return wait_until(find, timeout, what)


def wait_for_file(path, predicate=lambda text: True, timeout=20, what=None):
    """The content of the file once it exists and predicate(content) is true."""
    def check():
        text = read_text(path)
        return text if text is not None and predicate(text) else None
    return wait_until(check, timeout, what or f"{path} to be written")


# The client

class Client:
    """The client process, its output going to <artifacts>/<name>.log."""

    def __init__(self, process, log_path):
        self.process = process
        self.log_path = log_path

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2eError(f"the client (pid {self.pid}) did not end within {timeout:g} s")

    def stop(self, timeout=5):
        """Ends the client: SIGTERM, then SIGKILL after timeout seconds."""
        if not self.running():
            return self.process.returncode
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait(timeout=timeout)

    def output(self):
        return read_text(self.log_path) or ""


def child_processes(pid, name):
    """The processes below pid whose program name (as /proc shows it, at most 15 characters)
    is name."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm", encoding="utf-8", errors="replace") as comm:
                program = comm.read().strip()
        except OSError:
            continue
        if program == name[:15] and has_ancestor(int(fields[1]), pid):
            found.append(int(entry))
    return found


def has_ancestor(parent, ancestor):
    """Whether ancestor is parent or one of its own ancestors."""
    while parent > 1:
        if parent == ancestor:
            return True
        try:
            with open(f"/proc/{parent}/stat", encoding="utf-8", errors="replace") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            return False
    return False


def mapped_files(pid):
    """The paths of the files that the process has mapped."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        return {fields[5] for fields in (line.split(maxsplit=5) for line in maps)
                if len(fields) == 6 and fields[5].startswith("/")}


def thread_count(pid):
    """The threads of the process, as the kernel lists them."""
    return len(os.listdir(f"/proc/{pid}/task"))


def resident_kib(pid):
    """The process's resident set (VmRSS), in KiB."""
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise E2eError(f"no VmRSS for process {pid}")


def process_environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as environ:
        entries = environ.read().split(b"\0")
    return dict(entry.decode(errors="replace").split("=", 1) for entry in entries if b"=" in entry)


def client_binary():
    return environment("VELMOR_CLIENT")


def start_client(arguments=(), extra_environment=None, name="client", binary=None):
    log_path = os.path.join(artifacts_dir(), f"{name}.log")
    log = open(log_path, "ab")
    process_environment = dict(os.environ)
    process_environment.update(extra_environment or {})
    process = subprocess.Popen([binary or client_binary(), *arguments], env=process_environment,
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    return Client(process, log_path)


def identifier(host=None):
    """The client's identifier for a service host: the host's labels after the first, in
    reverse order, then "desktop". It names the client's data folder."""
    labels = (host or service_host()).split(".")[1:]
    return ".".join([*reversed(labels), "desktop"])


def settings_path():
    return os.path.join(environment("XDG_DATA_HOME"), identifier(), "settings.json")


def read_settings():
    """settings.json as a JSON value, or None while it does not exist."""
    text = read_text(settings_path())
    return None if text is None else json.loads(text)


def write_settings(values):
    path = settings_path()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        json.dump(values, file, indent=2, ensure_ascii=False)


def remove_settings():
    try:
        os.remove(settings_path())
    except FileNotFoundError:
        pass


class FileWrites:
    """Every completed write of one file, seen through inotify, so that none is missed: a file
    renamed over it (an atomic save) or a file written in place and closed. Creates the file's
    folder when it is missing, so that the watch exists before the first write.

        writes = e2e.FileWrites(e2e.settings_path()); ...; writes.wait_for(1); writes.stop()
    """

    IN_CLOSE_WRITE = 0x00000008
    IN_MOVED_TO = 0x00000080
    EVENT_HEADER = struct.Struct("iIII")

    def __init__(self, path):
        import ctypes
        import threading
        self.folder, self.name = os.path.split(os.path.abspath(path))
        os.makedirs(self.folder, exist_ok=True)
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(
                self.fd, self.folder.encode(), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise E2eError(f"cannot watch {self.folder}: {os.strerror(ctypes.get_errno())}")
        self.writes = []  # time.monotonic() of each write, in order
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        import select
        while not self.stopped.is_set():
            readable, _, _ = select.select([self.fd], [], [], 0.1)
            if not readable:
                continue
            data = os.read(self.fd, 65536)
            now = time.monotonic()
            offset = 0
            while offset < len(data):
                _, _, _, length = self.EVENT_HEADER.unpack_from(data, offset)
                start = offset + self.EVENT_HEADER.size
                name = data[start:start + length].rstrip(b"\0").decode(errors="replace")
                offset = start + length
                if name == self.name:
                    with self.lock:
                        self.writes.append(now)

    def count(self):
        with self.lock:
            return len(self.writes)

    def times(self):
        with self.lock:
            return list(self.writes)

    def wait_for(self, count, timeout=20):
        """The time (time.monotonic()) of the count-th write, once it has happened."""
        wait_until(lambda: self.count() >= count, timeout, f"{count} writes of {self.name}")
        return self.times()[count - 1]

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=5)
        os.close(self.fd)


# The X server and the window manager

def x_command(*argv, check=True):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=COMMAND_TIMEOUT_SECONDS,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    if check and result.returncode != 0:
        raise E2eError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.strip()}")
    return result


def window_property(window, name):
    """The text after '=' of `xprop -id window name`, or None when the window lacks it."""
    result = x_command("xprop", "-id", str(window), "-notype", name, check=False)
    if result.returncode != 0 or "=" not in result.stdout:
        return None
    return result.stdout.split("=", 1)[1].strip()


def cardinals(text):
    return [int(value) for value in text.replace(",", " ").split()] if text else []


def window_title(window):
    value = window_property(window, "_NET_WM_NAME") or window_property(window, "WM_NAME")
    if value is None:
        return None
    return json.loads(value) if value.startswith('"') else value


def window_class(window):
    """WM_CLASS as (instance, class)."""
    value = window_property(window, "WM_CLASS")
    return tuple(re.findall(r'"([^"]*)"', value)) if value else ()


def find_windows(pid=None, class_name=None, title=None, only_visible=True):
    """Top-level client windows that match every criterion given."""
    argv = ["xdotool", "search"]
    if only_visible:
        argv.append("--onlyvisible")
    if pid is not None:
        argv += ["--pid", str(pid)]
    elif class_name is not None:
        argv += ["--class", f"^{re.escape(class_name)}$"]
    else:
        argv += ["--name", "."]
    result = x_command(*argv, check=False)
    windows = [int(line) for line in result.stdout.split()]
    matches = []
    for window in windows:
        if class_name is not None and class_name not in window_class(window):
            continue
        if title is not None and window_title(window) != title:
            continue
        matches.append(window)
    return matches


def wait_for_window(pid=None, class_name=None, title=None, timeout=20):
    """The first mapped top-level window that matches; e.g. wait_for_window(pid=client.pid,
    title=PRODUCT_NAME)."""
    what = f"a window (pid={pid}, class={class_name}, title={title!r}) to be shown"
    return wait_until(lambda: next(iter(find_windows(pid, class_name, title)), None), timeout, what)


@dataclass(frozen=True)
class Rectangle:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height


@dataclass(frozen=True)
class Geometry:
    inner: Rectangle  # the client area, root coordinates
    outer: Rectangle  # with the window manager's frame
    frame: tuple  # (left, right, top, bottom) from _NET_FRAME_EXTENTS


def window_geometry(window):
    info = x_command("xwininfo", "-id", str(window)).stdout

    def field(label):
        match = re.search(rf"^\s*{label}:\s*(-?\d+)", info, re.M)
        if not match:
            raise E2eError(f"xwininfo gave no {label} for window {window}")
        return int(match.group(1))

    inner = Rectangle(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                      field("Width"), field("Height"))
    extents = cardinals(window_property(window, "_NET_FRAME_EXTENTS")) or [0, 0, 0, 0]
    left, right, top, bottom = extents
    outer = Rectangle(inner.x - left, inner.y - top, inner.width + left + right,
                      inner.height + top + bottom)
    return Geometry(inner, outer, (left, right, top, bottom))


def is_viewable(window):
    """Mapped and on screen (not hidden, not minimised)."""
    result = x_command("xwininfo", "-id", str(window), check=False)
    return result.returncode == 0 and "Map State: IsViewable" in result.stdout


def window_states(window):
    """_NET_WM_STATE as a set of short names: "above", "maximized_vert", "hidden", ..."""
    value = window_property(window, "_NET_WM_STATE") or ""
    return {atom.strip().removeprefix("_NET_WM_STATE_").lower()
            for atom in value.split(",") if atom.strip()}


def is_above(window):
    return "above" in window_states(window)


def is_maximized(window):
    return {"maximized_vert", "maximized_horz"} <= window_states(window)


def work_area():
    """The work area of the (single) desktop: the screen less the window manager's margins."""
    values = cardinals(subprocess.run(["xprop", "-root", "-notype", "_NET_WORKAREA"],
                                      capture_output=True, text=True,
                                      timeout=COMMAND_TIMEOUT_SECONDS).stdout.split("=", 1)[-1])
    if len(values) < 4:
        raise E2eError("the window manager publishes no _NET_WORKAREA")
    return Rectangle(*values[:4])


def screen_size():
    width, height = environment("VELMOR_SCREEN").split("x")
    return int(width), int(height)


def move_window(window, x, y):
    """Moves the window's frame to (x, y), as a user's drag does: through the window
    manager (_NET_MOVERESIZE_WINDOW)."""
    x_command("wmctrl", "-i", "-r", str(window), "-e", f"0,{x},{y},-1,-1")


def resize_window(window, width, height):
    """Sets the window's inner size through the window manager."""
    x_command("wmctrl", "-i", "-r", str(window), "-e", f"0,-1,-1,{width},{height}")


def set_window_state(window, action, *states):
    """action "add", "remove" or "toggle"; states such as "maximized_vert", "above"."""
    x_command("wmctrl", "-i", "-r", str(window), "-b", ",".join([action, *states]))


def maximize_window(window):
    set_window_state(window, "add", "maximized_vert", "maximized_horz")


def unmaximize_window(window):
    set_window_state(window, "remove", "maximized_vert", "maximized_horz")


def minimize_window(window):
    x_command("xdotool", "windowminimize", str(window))


def active_window():
    """The window that has the input focus, as the window manager announces it, or None."""
    result = x_command("xdotool", "getactivewindow", check=False)
    return int(result.stdout.split()[0]) if result.returncode == 0 and result.stdout.split() else None


def activate_window(window):
    x_command("wmctrl", "-i", "-a", str(window))


def close_window(window):
    """A close request as the title bar's close button makes it: _NET_CLOSE_WINDOW to the
    window manager, which sends WM_DELETE_WINDOW to the client."""
    x_command("wmctrl", "-i", "-c", str(window))


def wait_for_geometry(window, predicate, timeout=20, what="the window's geometry"):
    last_seen = []

    def matching_geometry():
        geometry = window_geometry(window)
        last_seen[:] = [geometry]
        return geometry if predicate(geometry) else None

    try:
        return wait_until(matching_geometry, timeout, what)
    except E2eError as error:
        raise E2eError(f"{error}; last seen: {last_seen[0] if last_seen else 'nothing'}") from None


# Screenshots

def screenshot(name, window=None, frame=True):
    """Saves <artifacts>/<name>.png: the whole screen, or the window with its frame (or only
    its inner area). Returns the file's path."""
    path = os.path.join(artifacts_dir(), f"{name}.png")
    argv = ["import", "-window", "root"]
    if window is not None:
        geometry = window_geometry(window)
        area = geometry.outer if frame else geometry.inner
        argv += ["-crop", f"{area.width}x{area.height}+{max(area.x, 0)}+{max(area.y, 0)}",
                 "+repage"]
    x_command(*argv, path)
    return path


def distinct_colours(path):
    return int(x_command("convert", path, "-format", "%k", "info:").stdout.strip() or 0)


def screenshot_when_painted(name, window, minimum_colours=16, timeout=15):
    """A screenshot of the window with its frame, once its inner area shows content (more
    than minimum_colours colours: a page not yet drawn has one or two). Returns its path."""
    def painted():
        return distinct_colours(screenshot(f"{name}-inner", window, frame=False)) >= minimum_colours
    wait_until(painted, timeout, f"window {window} to show its content")
    os.remove(os.path.join(artifacts_dir(), f"{name}-inner.png"))
    return screenshot(name, window)


# The stand-in of the service host

def set_standin_script(answers):
    """Replaces the stand-in's scripted answers, e.g.
    {"/pc_push.php": [{"status": 200, "json": {...}}], "/pub/latest.json": [{"status": 204}]}.
    Each path's list starts again from its first answer."""
    path = environment("VELMOR_STANDIN_SCRIPT")
    folder = os.path.dirname(path)
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix=".script-")
    with os.fdopen(descriptor, "w", encoding="utf-8") as file:
        json.dump(answers, file, ensure_ascii=False)
    os.replace(temporary, path)


def standin_file(name, content):
    """Writes a file beside the script, for answers with "body_file": name; returns name."""
    path = os.path.join(os.path.dirname(environment("VELMOR_STANDIN_SCRIPT")), name)
    with open(path, "wb") as file:
        file.write(content if isinstance(content, bytes) else content.encode("utf-8"))
    return name


def requests():
    return read_json_lines(environment("VELMOR_STANDIN_LOG"))


def wait_for_request(path, timeout=20, predicate=lambda record: True, after=0):
    return wait_for_json_line(environment("VELMOR_STANDIN_LOG"),
                              lambda record: record["path"] == path and predicate(record),
                              timeout, f"a request for {path}", after)


# Updates

def sign_update(path, trusted_comment=None, legacy=False, secret_key=None):
    """The minisign signature of the file, made with the tests' update key (the key that the
    client under test trusts), as an update manifest carries it: the whole signature file in
    standard base64. legacy: the old format (Ed25519 over the file itself)."""
    import base64
    key = secret_key or environment("VELMOR_UPDATE_SECRET_KEY")
    signature_path = f"{path}.minisig"
    argv = ["minisign", "-S", "-s", key, "-m", path, "-x", signature_path]
    if trusted_comment is not None:
        argv += ["-t", trusted_comment]
    if legacy:
        argv.append("-l")
    result = subprocess.run(argv, capture_output=True, text=True, timeout=COMMAND_TIMEOUT_SECONDS,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise E2eError(f"minisign could not sign {path}: {result.stderr.strip()}")
    with open(signature_path, "rb") as file:
        return base64.b64encode(file.read()).decode("ascii")


# The fake desktop services

def notifications():
    return [record for record in read_json_lines(environment("VELMOR_NOTIFY_LOG"))
            if record.get("call") == "Notify"]


def wait_for_notification(summary=None, body=None, timeout=20, after=0):
    def matches(record):
        return (record.get("call") == "Notify"
                and (summary is None or record["summary"] == summary)
                and (body is None or record["body"] == body))
    return wait_for_json_line(environment("VELMOR_NOTIFY_LOG"), matches, timeout,
                              f"a notification (summary={summary!r}, body={body!r})", after)


def opened_addresses():
    return [record["address"] for record in read_json_lines(environment("VELMOR_OPENED_LOG"))]


def wait_for_opened(address, timeout=20):
    return wait_for_json_line(environment("VELMOR_OPENED_LOG"),
                              lambda record: record["address"] == address, timeout,
                              f"{address} to reach the default handler")


def session_bus():
    """A connection of the test's own to the session bus. Unlike dbus-python's shared one, it
    does not end the test's process when the bus goes away (see stop_session_bus)."""
    import dbus
    bus = dbus.bus.BusConnection(environment("DBUS_SESSION_BUS_ADDRESS"))
    bus.set_exit_on_disconnect(False)
    return bus


def tray():
    from tray_client import Tray
    return Tray(session_bus())


def bus_name_has_owner(name):
    bus = session_bus()
    try:
        return bool(bus.name_has_owner(name))
    finally:
        bus.close()


def session_bus_pid():
    """The sandbox's session bus daemon, or None while it is not running."""
    config = "--config-file=" + os.path.join(environment("VELMOR_SANDBOX_DIR"), "session-bus.conf")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().decode(errors="replace").split("\0")
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if config in arguments and state != "Z":
            return int(entry)
    return None


def stop_session_bus(timeout=10):
    """Kills the sandbox's session bus daemon (SIGKILL, as a crash would), and with it every
    connection to it: the fake desktop services go too."""
    pid = session_bus_pid()
    if pid is None:
        raise E2eError("the sandbox's session bus is not running")
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: session_bus_pid() is None, timeout, "the session bus to end")


def start_session_bus(timeout=10):
    """Starts a session bus daemon again at the sandbox's bus address. Returns the process;
    the caller starts the desktop services on it again (start_tray_host, ...)."""
    sandbox_dir = environment("VELMOR_SANDBOX_DIR")
    # A new daemon has a GUID of its own, which the address's guid= would contradict; the
    # path alone is the address.
    address = environment("DBUS_SESSION_BUS_ADDRESS").split(",")[0]
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    with open(os.path.join(sandbox_dir, "logs", "dbus-daemon-again.log"), "ab") as log:
        process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={os.path.join(sandbox_dir, 'session-bus.conf')}",
             "--nofork"], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def answers():
        if process.poll() is not None:
            raise E2eError(f"dbus-daemon ended with code {process.returncode}")
        try:
            session_bus().close()
            return True
        except Exception:  # dbus.exceptions.DBusException while it starts
            return False
    wait_until(answers, timeout, "the session bus to answer again")
    return process


def start_desktop_service(program, bus_name, log_path, timeout=10):
    """Starts one of the fake desktop services (e.g. in a sandbox run with --no-tray-host, to
    see a client take up a tray host that appears late) and waits until it owns its name.
    Returns the process; terminate() it to make the service leave the bus."""
    open(log_path, "a").close()
    process = subprocess.Popen(["/usr/bin/python3", os.path.join(SUPPORT_DIR, program),
                                "--log", log_path], stdin=subprocess.DEVNULL)
    wait_until(lambda: process.poll() is not None or bus_name_has_owner(bus_name), timeout,
               f"{program} to own {bus_name}")
    if process.poll() is not None:
        raise E2eError(f"{program} ended with code {process.returncode}")
    return process


def start_tray_host():
    """Its log is VELMOR_TRAY_LOG, as for the one that the sandbox starts."""
    return start_desktop_service("tray-host", "org.kde.StatusNotifierWatcher",
                                 environment("VELMOR_TRAY_LOG"))


def start_notification_daemon():
    """Its log is VELMOR_NOTIFY_LOG, as for the one that the sandbox starts."""
    return start_desktop_service("notification-daemon", "org.freedesktop.Notifications",
                                 environment("VELMOR_NOTIFY_LOG"))


# Running a script

class TestCase(unittest.TestCase):
    """A test case whose failures leave a screenshot: <artifacts>/<test id>-failed.png."""

    def run(self, result=None):
        result = result if result is not None else self.defaultTestResult()
        problems_before = len(result.failures) + len(result.errors)
        outcome = super().run(result)
        if len(result.failures) + len(result.errors) > problems_before:
            try:
                screenshot(f"{self.id()}-failed")
            except Exception as error:  # a screenshot must not hide the failure itself
                print(f"e2e: no screenshot: {error}", file=sys.stderr)
        return outcome


SKIPPED_EXIT_CODE = 77  # ctest's SKIP_RETURN_CODE for the e2e tests


def main(needs_client=True):
    """Runs the script's test cases; exits non-zero when one fails. A script that drives the
    client is skipped (exit code 77) when no client was built."""
    if needs_client:
        client = os.environ.get("VELMOR_CLIENT")
        if not client or not os.access(client, os.X_OK):
            print(f"e2e: skipped: no client binary (VELMOR_CLIENT={client!r})", file=sys.stderr)
            sys.exit(SKIPPED_EXIT_CODE)
    unittest.main(verbosity=2)
