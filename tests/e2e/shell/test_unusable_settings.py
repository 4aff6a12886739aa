# e2e-timeout: 180
"""Start-up with a settings.json that cannot be used: the window appears all the same, and
the first save (the placement's own) writes a small file of its own; a file with content in
it is kept aside, byte for byte, before that save replaces it."""

import os
import re
import stat

import e2e

KEPT_NAME = re.compile(r"settings\.json\.unreadable-\d{8}T\d{6}Z(-\d)?")
DEPTH = 100_000


def settings_folder():
    return os.path.dirname(e2e.settings_path())


def clear_settings_folder():
    folder = settings_folder()
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name == "settings.json" or KEPT_NAME.fullmatch(name):
            os.remove(os.path.join(folder, name))


def kept_files():
    return sorted(name for name in os.listdir(settings_folder()) if KEPT_NAME.fullmatch(name))


def wait_for_the_first_save():
    """The content of settings.json once a save has replaced what stood there. Reading what
    stood there (a FIFO, a device) could block, so the entry is looked at first."""
    path = e2e.settings_path()

    def saved():
        try:
            if not stat.S_ISREG(os.lstat(path).st_mode):
                return None
        except FileNotFoundError:
            return None
        text = e2e.read_text(path)
        return text if text and '"w": 380' in text else None

    return e2e.wait_until(saved, 20, "the first save of settings.json")


class UnusableSettingsTest(e2e.TestCase):
    def start_and_wait_for_the_window(self):
        client = e2e.start_client()
        self.addCleanup(client.stop)
        e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        self.assertTrue(client.running())
        return client

    def test_a_fifo_or_a_device_neither_blocks_nor_floods_start_up(self):
        for name, make in [
            ("fifo", lambda path: os.mkfifo(path, 0o600)),
            ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
        ]:
            with self.subTest(name):
                clear_settings_folder()
                make(e2e.settings_path())
                client = self.start_and_wait_for_the_window()
                text = wait_for_the_first_save()
                self.assertLess(len(text), 200)
                self.assertEqual(kept_files(), [], "nothing of a FIFO or a device is kept")
                client.stop()

    def test_a_document_nested_too_deeply_is_kept_aside_and_the_next_save_is_small(self):
        clear_settings_folder()
        content = ('{"pushToken": "VelPushToken[0123456789abcdef0123456789abcdef]", "deep": '
                   + "[" * DEPTH + "]" * DEPTH + "}").encode()
        with open(e2e.settings_path(), "wb") as file:
            file.write(content)

        self.start_and_wait_for_the_window()
        text = wait_for_the_first_save()
        self.assertLess(len(text), 200)
        self.assertNotIn("deep", e2e.read_settings())

        kept = kept_files()
        self.assertEqual(len(kept), 1, kept)
        path = os.path.join(settings_folder(), kept[0])
        with open(path, "rb") as file:
            self.assertEqual(file.read(), content)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)


if __name__ == "__main__":
    e2e.main()
