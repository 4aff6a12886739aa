# e2e-timeout: 180
"""Closing only hides the window; the tray icon brings it back, 로그아웃 reloads the start page
and 종료 ends the client with exit code 0."""

import time
import urllib.parse

import e2e


def nc_of(record):
    return urllib.parse.parse_qs(record.get("query") or "").get("nc", [None])[0]


def start(test):
    e2e.remove_settings()
    client = e2e.start_client()
    test.addCleanup(client.stop)
    window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
    item = e2e.tray().wait_for_item(pid=client.pid)
    return client, window, item


def wait_hidden(window):
    e2e.wait_until(lambda: not e2e.is_viewable(window), 10, "the window to be hidden")


def wait_shown(window):
    e2e.wait_until(lambda: e2e.is_viewable(window), 10, "the window to be shown")


class TrayAndCloseTest(e2e.TestCase):
    def test_close_hides_and_the_tray_brings_the_window_back(self):
        client, window, item = start(self)
        wait_shown(window)

        e2e.close_window(window)
        wait_hidden(window)
        self.assertTrue(client.running())

        item.activate()
        wait_shown(window)
        e2e.wait_until(lambda: e2e.active_window() == window, 10, "the shown window's focus")
        item.activate()
        wait_hidden(window)
        self.assertTrue(client.running())

        # 로그아웃 loads the start page anew in the hidden window and leaves it hidden.
        first = e2e.wait_for_request("/app")
        after = len(e2e.requests())
        item.click_menu_item("로그아웃")
        reload = e2e.wait_for_request("/app", after=after)
        self.assertIsNotNone(nc_of(reload))
        self.assertNotEqual(nc_of(reload), nc_of(first))
        self.assertFalse(e2e.is_viewable(window))

        item.click_menu_item("종료")
        self.assertEqual(client.wait_exit(timeout=10), 0)

    def test_quit_ends_a_shown_window_with_exit_code_zero_and_writes_the_settings(self):
        # Watching starts before the client does; removing the old file is no write.
        writes = e2e.FileWrites(e2e.settings_path())
        self.addCleanup(writes.stop)
        client, window, item = start(self)
        wait_shown(window)
        # The placement's move is saved first; once that has settled, the only write left is
        # the one the store makes when the event loop ends.
        writes.wait_for(1)
        quiet = e2e.wait_until(lambda: time.monotonic() - writes.times()[-1] > 1.0 and
                               writes.count(), 10, "a quiet second after the last write")

        item.click_menu_item("종료")

        self.assertEqual(client.wait_exit(timeout=10), 0)
        writes.wait_for(quiet + 1)
        self.assertEqual(writes.count(), quiet + 1)
        self.assertEqual(e2e.read_settings()["w"], 380)


if __name__ == "__main__":
    e2e.main()
