"""The processes of a sandbox: X server, window manager, session bus, fake desktop services,
the service stand-in and the command under test. Every start waits, with a bound, until the
service is really there; every stop is bounded too."""

import os
import re
import select
import signal
import socket
import subprocess
import sys
import time

from sandbox_setup import SandboxError

SUPPORT_DIR = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
STOP_GRACE_SECONDS = 3.0
POLL_INTERVAL_SECONDS = 0.02

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def poll_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise SandboxError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL_INTERVAL_SECONDS)


def read_line_from_fd(fd, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise SandboxError(f"timed out after {timeout:.0f} s waiting for {what}")
        readable, _, _ = select.select([fd], [], [], remaining)
        if readable:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise SandboxError(f"{what}: the process ended before it answered")
            data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def port_is_open(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.settimeout(1.0)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def exit_code_of(wait_status):
    code = os.waitstatus_to_exitcode(wait_status)
    return 128 - code if code < 0 else code


class Services:
    def __init__(self, state_dir, startup_timeout, verbose):
        self.state_dir = state_dir
        self.timeout = startup_timeout
        self.verbose = verbose
        self.log_dir = os.path.join(state_dir, "logs")
        os.makedirs(self.log_dir, exist_ok=True)
        self.services = []  # (name, Popen, log path), in start order
        self.ended = {}  # pid -> exit code, for children reaped while the command ran
        self.command = None
        self.started = time.monotonic()

    def note(self, text):
        if self.verbose:
            print(f"sandbox-run: {time.monotonic() - self.started:6.2f} s {text}",
                  file=sys.stderr, flush=True)

    def start(self, name, argv, environment, pass_fds=()):
        log_path = os.path.join(self.log_dir, f"{name}.log")
        log = open(log_path, "wb")
        process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, pass_fds=pass_fds,
                                   start_new_session=True)
        log.close()
        self.services.append((name, process, log_path))
        self.note(f"started {name} (pid {process.pid})")
        return process

    def ensure_running(self, name, process):
        if process.poll() is not None:
            raise SandboxError(f"{name} ended at start with code {process.returncode}")

    # X server and window manager

    def start_x(self, screen, margins, environment):
        read_fd, write_fd = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{screen}x24",
                            "-nolisten", "tcp", "-noreset"], environment, pass_fds=(write_fd,))
        os.close(write_fd)
        try:
            display = ":" + read_line_from_fd(read_fd, self.timeout, "the X server's display number")
        finally:
            os.close(read_fd)
        self.note(f"X server on {display}")
        x_environment = dict(environment, DISPLAY=display)

        rc_path = self.write_openbox_config(margins)
        window_manager = self.start("openbox", ["openbox", "--config-file", rc_path], x_environment)
        top, bottom, left, right = (int(value) for value in margins.split(","))
        width, height = (int(value) for value in screen.split("x"))
        expected_work_area = f"{left}, {top}, {width - left - right}, {height - top - bottom}"

        def window_manager_ready():
            self.ensure_running("openbox", window_manager)
            result = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=x_environment,
                                    capture_output=True, text=True, timeout=10)
            return expected_work_area in result.stdout
        poll_until(window_manager_ready, self.timeout, "openbox to set the work area")
        self.note("window manager ready")
        return {"DISPLAY": display}

    def write_openbox_config(self, margins):
        top, bottom, left, right = margins.split(",")
        with open("/etc/xdg/openbox/rc.xml") as system_config:
            config = system_config.read()
        own_margins = (f"<margins><top>{top}</top><bottom>{bottom}</bottom>"
                       f"<left>{left}</left><right>{right}</right></margins>")
        config, count = re.subn(r"<margins>.*?</margins>", own_margins, config, flags=re.S)
        if count != 1:
            raise SandboxError("the system's openbox configuration has no margins block")
        path = os.path.join(self.state_dir, "openbox-rc.xml")
        with open(path, "w") as file:
            file.write(config)
        return path

    # Session bus and the fake desktop services on it

    def start_session_bus(self, environment):
        config_path = os.path.join(self.state_dir, "session-bus.conf")
        with open(config_path, "w") as file:
            file.write(BUS_CONFIG.format(socket=os.path.join(self.state_dir, "session-bus")))
        read_fd, write_fd = os.pipe()
        self.start("dbus-daemon", ["dbus-daemon", f"--config-file={config_path}", "--nofork",
                                   f"--print-address={write_fd}"], environment, pass_fds=(write_fd,))
        os.close(write_fd)
        try:
            address = read_line_from_fd(read_fd, self.timeout, "the session bus address")
        finally:
            os.close(read_fd)
        self.note(f"session bus at {address}")
        import dbus  # late: only the sandbox's own process needs it
        self.bus = dbus.bus.BusConnection(address)
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    def wait_for_bus_name(self, name, process, service):
        def owned():
            self.ensure_running(service, process)
            return self.bus.name_has_owner(name)
        poll_until(owned, self.timeout, f"{name} on the session bus")
        self.note(f"{name} owned")

    def new_log(self, name):
        """An empty log in the run's folder; its path."""
        path = os.path.join(self.state_dir, name)
        open(path, "w").close()
        return path

    def start_notification_daemon(self, environment):
        process = self.start("notification-daemon",
                             [PYTHON, os.path.join(SUPPORT_DIR, "notification-daemon"),
                              "--log", environment["VELMOR_NOTIFY_LOG"]], environment)
        self.wait_for_bus_name("org.freedesktop.Notifications", process, "notification-daemon")

    def start_tray_host(self, environment):
        process = self.start("tray-host",
                             [PYTHON, os.path.join(SUPPORT_DIR, "tray-host"),
                              "--log", environment["VELMOR_TRAY_LOG"]], environment)
        self.wait_for_bus_name("org.kde.StatusNotifierWatcher", process, "tray-host")

    # The HTTPS stand-in of the service host

    def start_service_standin(self, environment, tls, site_dirs):
        request_log = os.path.join(self.state_dir, "requests.jsonl")
        script = os.path.join(self.state_dir, "standin-script.json")
        open(request_log, "w").close()
        with open(script, "w") as file:
            file.write("{}\n")
        argv = [PYTHON, os.path.join(SUPPORT_DIR, "service-standin"),
                "--https-port", "443", "--http-port", "80",
                "--certificate", tls.server_certificate, "--key", tls.server_key,
                "--request-log", request_log, "--script", script]
        for site_dir in site_dirs:
            argv += ["--site", site_dir]
        process = self.start("service-standin", argv, environment)

        def listening():
            self.ensure_running("service-standin", process)
            return port_is_open(443) and port_is_open(80)
        poll_until(listening, self.timeout, "the service stand-in on ports 443 and 80")
        self.note("service stand-in listening")
        return {"VELMOR_STANDIN_LOG": request_log, "VELMOR_STANDIN_SCRIPT": script}

    # The command under test

    def run_command(self, argv, environment):
        self.note(f"running {' '.join(argv)}")
        try:
            self.command = subprocess.Popen(argv, env=environment)
        except OSError as error:
            raise SandboxError(f"cannot start {argv[0]}: {error}")
        service_pids = {process.pid: name for name, process, _ in self.services}
        # This process is the namespace's first: orphans of the command come to it, so it
        # reaps every child here and keeps the exit codes of its own services.
        while True:
            pid, status = os.wait()
            if pid == self.command.pid:
                self.command.returncode = exit_code_of(status)
                return self.command.returncode
            if pid in service_pids:
                self.ended[pid] = exit_code_of(status)
                print(f"sandbox-run: {service_pids[pid]} ended early with code "
                      f"{self.ended[pid]}", file=sys.stderr, flush=True)

    def stop_command(self):
        if self.command is not None and self.command.returncode is None:
            try:
                os.kill(self.command.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def stop_all(self):
        for name, process, _ in reversed(self.services):
            if process.pid in self.ended or process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                process.wait(timeout=STOP_GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                self.note(f"{name} ignored SIGTERM; killing it")
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=STOP_GRACE_SECONDS)

    def end_every_other_process(self):
        """Kills what is left of the command (web processes, handlers it started) and reaps
        it, so that nothing writes into the run's folder any more. Only as the PID
        namespace's first process, where kill(-1) reaches the namespace and nothing else."""
        if os.getpid() != 1:
            return
        try:
            os.kill(-1, signal.SIGKILL)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + STOP_GRACE_SECONDS
        while time.monotonic() < deadline:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                time.sleep(POLL_INTERVAL_SECONDS)
        self.note("some processes did not end in time")

    def print_service_logs(self, lines=25):
        for name, _, log_path in self.services:
            try:
                with open(log_path, errors="replace") as log:
                    tail = log.readlines()[-lines:]
            except OSError:
                continue
            if tail:
                print(f"---- sandbox-run: last lines of {name} ({log_path})", file=sys.stderr)
                sys.stderr.writelines(tail)
        sys.stderr.flush()
