# e2e-timeout: 120
"""Start-up of the real client: command-line arguments change nothing, the GL driver is
loaded only where the page is drawn, and a start that cannot go on ends with exit code 101
after its text on the error output."""

import os
import re

import e2e

STARTUP_FAILURE_EXIT_CODE = 101


def passwd_without_root_home():
    """A copy of /etc/passwd in which root's account names no home folder."""
    path = os.path.join(e2e.environment("VELMOR_SANDBOX_DIR"), "passwd-without-root-home")
    with open("/etc/passwd", encoding="utf-8") as source:
        lines = source.read().splitlines()
    with open(path, "w", encoding="utf-8") as copy:
        for line in lines:
            fields = line.split(":")
            if fields[0] == "root":
                fields[5] = ""
            copy.write(":".join(fields) + "\n")
    return path


def start_without_data_folder():
    """The client with neither XDG_DATA_HOME nor HOME set and an account without a home
    folder, seen through a mount namespace of its own so that nothing else in the sandbox
    sees the changed account."""
    mount_and_run = 'mount --bind "$1" /etc/passwd && exec "$0"'
    return e2e.start_client(
        ["-u", "HOME", "-u", "XDG_DATA_HOME", "unshare", "--mount", "--propagation", "private",
         "sh", "-c", mount_and_run, e2e.client_binary(), passwd_without_root_home()],
        name="client-without-data-folder", binary="/usr/bin/env")


def output_lines(client):
    return client.output().splitlines()


class StartupTest(e2e.TestCase):
    def test_command_line_arguments_change_nothing(self):
        e2e.remove_settings()
        client = e2e.start_client(
            ["--help", "--version", "--display=:77", f"https://{e2e.other_host()}/"])
        self.addCleanup(client.stop)

        window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        request = e2e.wait_for_request("/app")
        self.assertEqual(request["host"].split(":")[0], e2e.service_host())
        self.assertRegex(request.get("query") or "", r"^nc=[0-9]+$")
        area = e2e.work_area()
        e2e.wait_for_geometry(
            window, lambda g: (g.outer.right, g.outer.bottom) == (area.right - 16,
                                                                  area.bottom - 16),
            what="the corner placement")
        self.assertTrue(client.running())

    def test_only_the_web_process_loads_the_gl_driver(self):
        client = e2e.start_client()
        self.addCleanup(client.stop)
        window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        e2e.screenshot_when_painted("shared-memory-frames", window)

        def is_gl_driver(path):
            return "/dri/" in path or "libLLVM" in path

        self.assertEqual([path for path in e2e.mapped_files(client.pid) if is_gl_driver(path)],
                         [])
        web_processes = e2e.child_processes(client.pid, "WebKitWebProcess")
        self.assertTrue(web_processes)
        for pid in web_processes:
            self.assertTrue(any(is_gl_driver(path) for path in e2e.mapped_files(pid)))
            self.assertNotIn("__EGL_VENDOR_LIBRARY_FILENAMES", e2e.process_environment(pid))

    def test_setup_that_cannot_open_the_settings_ends_with_101(self):
        client = start_without_data_folder()
        self.addCleanup(client.stop)

        self.assertEqual(client.wait_exit(timeout=20), STARTUP_FAILURE_EXIT_CODE,
                         client.output())
        self.assertIn(
            "Failed to setup app: cannot determine the folder for application data: "
            "XDG_DATA_HOME and HOME are not set and the user account has no home folder",
            output_lines(client))

    def test_shell_that_cannot_build_the_application_ends_with_101(self):
        client = e2e.start_client(extra_environment={"DISPLAY": ":77"}, name="client-no-display")
        self.addCleanup(client.stop)

        self.assertEqual(client.wait_exit(timeout=20), STARTUP_FAILURE_EXIT_CODE,
                         client.output())
        self.assertTrue(
            any(re.fullmatch(r"\S+ 앱 실행 오류: .+", line) for line in output_lines(client)),
            client.output())


if __name__ == "__main__":
    e2e.main()
