"""The sandbox runner's promises, checked from outside: it gives the command's exit code,
nothing it started outlives it (even when it is killed), several run side by side, and
nothing of it shows outside."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

import e2e

SANDBOX_RUN = os.path.join(e2e.SUPPORT_DIR, "sandbox-run")
RUN_TIMEOUT_SECONDS = 60


def sandbox(*command, **options):
    return subprocess.run([SANDBOX_RUN, "--", *command], capture_output=True, text=True,
                          timeout=RUN_TIMEOUT_SECONDS, **options)


def processes_with(marker):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                if marker.encode() in file.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def unique_sleep():
    """An argument for sleep that no other process on the machine has."""
    return f"{600 + (time.time_ns() % 1_000_000) / 1_000_000:.6f}"


class SandboxRunTest(unittest.TestCase):
    def test_exit_code_of_the_command(self):
        for code in (0, 7, 77):
            with self.subTest(code=code):
                self.assertEqual(sandbox("sh", "-c", f"exit {code}").returncode, code)
        self.assertEqual(sandbox("sh", "-c", "kill -TERM $$").returncode, 128 + signal.SIGTERM)
        self.assertEqual(sandbox("/nonexistent-command").returncode, 125)

    def test_background_processes_end_with_the_command(self):
        duration = unique_sleep()
        result = sandbox("sh", "-c", f"setsid sleep {duration} >/dev/null 2>&1 & exit 0")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(processes_with(duration), [])

    def test_temporary_folder_goes_even_while_a_leftover_writes_into_it(self):
        writer = 'setsid sh -c "while :; do touch $HOME/file.$$.$(date +%N); done" & exit 0'
        result = sandbox("sh", "-c", writer)
        self.assertEqual(result.returncode, 0, result.stderr)
        state_dir = re.search(r"state (/var/tmp/\S+)\)", result.stderr).group(1)
        self.assertFalse(os.path.exists(state_dir), state_dir)

    def test_killing_the_runner_ends_everything_in_it(self):
        duration = unique_sleep()
        runner = subprocess.Popen([SANDBOX_RUN, "--", "sleep", duration],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        e2e.wait_until(lambda: processes_with(duration), 30, "the command to start")
        runner.send_signal(signal.SIGKILL)
        runner.wait(timeout=10)
        e2e.wait_until(lambda: not processes_with(duration), 10, "the sandbox's processes to end")

    def test_sandboxes_run_side_by_side(self):
        check = ("xprop -root _NET_WORKAREA >/dev/null && "
                 "curl -sSf https://$VELMOR_SERVICE_HOST/app >/dev/null && "
                 "notify-send side-by-side && "
                 "grep -q side-by-side $VELMOR_NOTIFY_LOG")
        runs = [subprocess.Popen([SANDBOX_RUN, "--", "sh", "-c", check], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True) for _ in range(6)]
        ready_times = []
        for run in runs:
            _, error = run.communicate(timeout=RUN_TIMEOUT_SECONDS)
            self.assertEqual(run.returncode, 0, error)
            ready_times += [float(t) for t in re.findall(r"sandbox ready in ([\d.]+) s", error)]
        print(f"sandbox start with 6 at once: {min(ready_times):.2f} s to "
              f"{max(ready_times):.2f} s", file=sys.stderr)

    def test_nothing_shows_outside(self):
        paths = ("/etc/hosts", "/etc/ssl/certs/ca-certificates.crt")
        before = {path: read_bytes(path) for path in paths}
        result = sandbox("sh", "-c", "grep -q velmor /etc/hosts && ls /tmp/.X11-unix/X0")
        self.assertEqual(result.returncode, 0, result.stderr)
        for path, content in before.items():
            self.assertEqual(read_bytes(path), content, path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
