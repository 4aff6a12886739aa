# e2e-timeout: 240
"""The self-update against the stand-in's manifest: one manifest request at every start, a
download only for a newer version, and an installer written only when its signature verifies
against the key the client trusts. This platform cannot start a Windows installer, so a
verified installer is written and the client runs on."""

import os
import subprocess
import tempfile

import e2e

MANIFEST = "/pub/latest.json"
DOWNLOAD = "/downloads/velmor-0.1.3-setup.exe"
# An executable's first bytes ("MZ") and then something to recognise it by.
INSTALLER = b"MZ\x90\x00" + bytes(range(256)) * 64


def temporary_folder():
    return tempfile.gettempdir()


def folders_with_installer(content):
    """The folders directly under the temporary folder that hold an .exe with `content`."""
    found = []
    for entry in os.scandir(temporary_folder()):
        if not entry.is_dir(follow_symlinks=False):
            continue
        for name in os.listdir(entry.path):
            path = os.path.join(entry.path, name)
            if name.endswith(".exe") and os.path.isfile(path):
                with open(path, "rb") as file:
                    if file.read() == content:
                        found.append(entry.path)
    return found


def download_address():
    return f"https://{e2e.other_host()}{DOWNLOAD}"


def signed_installer(legacy=False, trusted_comment=None):
    path = os.path.join(e2e.environment("VELMOR_SANDBOX_DIR"), "installer.exe")
    with open(path, "wb") as file:
        file.write(INSTALLER)
    return e2e.sign_update(path, trusted_comment=trusted_comment, legacy=legacy)


def manifest(version, signature):
    return {"version": version, "notes": "", "pub_date": "2026-12-01T09:00:00+09:00",
            "platforms": {"windows-x86_64": {"url": download_address(),
                                             "signature": signature}}}


class SelfUpdateTest(e2e.TestCase):
    def start(self, answers):
        e2e.set_standin_script({
            **answers,
            DOWNLOAD: {"status": 200, "headers": {"Content-Type": "application/octet-stream"},
                       "body_file": e2e.standin_file("installer.bin", INSTALLER)},
        })
        client = e2e.start_client()
        self.addCleanup(client.stop)
        e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        return client

    def downloads(self, after):
        """The download requests logged after the first `after` requests."""
        return [r for r in e2e.requests()[after:] if r["path"] == DOWNLOAD]

    def wait_for_later_event(self, after):
        # The push poller's first request comes 5 s after start: by then a pass that found
        # something to do has long ended.
        e2e.wait_for_request("/pc_push.php", timeout=30, after=after)

    def test_manifest_request_and_no_update(self):
        for status_or_manifest in (204, manifest("0.1.2", "unused"), manifest("0.1.1", "x")):
            with self.subTest(answer=status_or_manifest):
                answer = ({"status": 204} if status_or_manifest == 204
                          else {"status": 200, "json": status_or_manifest})
                before = len(e2e.requests())
                client = self.start({MANIFEST: answer})
                request = e2e.wait_for_request(MANIFEST, after=before)
                self.assertEqual(request["method"], "GET")
                headers = {k.lower(): v for k, v in request["headers"].items()}
                self.assertEqual(headers.get("accept"), "application/json")
                self.assertTrue(headers.get("user-agent"))
                self.assertNotEqual(headers.get("user-agent"), "VelmorDesktop")
                self.wait_for_later_event(after=before)
                self.assertEqual(self.downloads(before), [])
                self.assertTrue(client.running())
                client.stop()

    def test_newer_version_with_a_valid_signature_is_downloaded_and_written(self):
        for legacy in (False, True):
            with self.subTest(legacy=legacy):
                before_folders = set(folders_with_installer(INSTALLER))
                before = len(e2e.requests())
                client = self.start({MANIFEST: {"status": 200, "json": manifest(
                    "0.1.3", signed_installer(legacy=legacy,
                                              trusted_comment="timestamp:1\tversion:0.1.3"))}})
                download = e2e.wait_for_request(DOWNLOAD, after=before)
                headers = {k.lower(): v for k, v in download["headers"].items()}
                self.assertEqual(headers.get("accept"), "application/octet-stream")
                folders = e2e.wait_until(
                    lambda: set(folders_with_installer(INSTALLER)) - before_folders or None,
                    20, "the verified installer to be written")
                self.assertEqual(len(folders), 1)
                folder = folders.pop()
                self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
                self.wait_for_later_event(after=before)
                self.assertEqual(len(self.downloads(before)), 1)
                # Starting a Windows installer fails here; the client runs on with its window.
                self.assertTrue(client.running())
                e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
                client.stop()

    def test_bad_signature_writes_nothing(self):
        other_key = os.path.join(e2e.environment("VELMOR_SANDBOX_DIR"), "other.key")
        result = subprocess.run(["minisign", "-G", "-f", "-W", "-p", other_key + ".pub",
                                 "-s", other_key], capture_output=True, text=True, timeout=30,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        path = os.path.join(e2e.environment("VELMOR_SANDBOX_DIR"), "installer.exe")
        with open(path, "wb") as file:
            file.write(INSTALLER)
        signature = e2e.sign_update(path, secret_key=other_key)
        before_folders = set(os.listdir(temporary_folder()))
        before = len(e2e.requests())
        client = self.start({MANIFEST: {"status": 200, "json": manifest("0.1.3", signature)}})
        e2e.wait_for_request(DOWNLOAD, after=before)
        self.wait_for_later_event(after=before)
        self.assertEqual(set(os.listdir(temporary_folder())) - before_folders, set())
        self.assertTrue(client.running())

    def test_unreachable_manifest_host_leaves_the_client_running(self):
        before = len(e2e.requests())
        client = self.start({MANIFEST: {"drop": True}})
        e2e.wait_for_request(MANIFEST, after=before)
        self.wait_for_later_event(after=before)
        self.assertEqual(self.downloads(before), [])
        self.assertTrue(client.running())
        e2e.screenshot_when_painted("after-unreachable-manifest",
                                    e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME))


if __name__ == "__main__":
    e2e.main()
