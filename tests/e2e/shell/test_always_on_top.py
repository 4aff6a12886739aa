# e2e-timeout: 120
"""항상위 puts the window on top as the window manager sees it, stores it, and the next start
begins on top with the item checked; the item's mark and the stored value follow the window
when the window manager changes it."""

import e2e


def start(test):
    client = e2e.start_client()
    test.addCleanup(client.stop)
    window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
    item = e2e.tray().wait_for_item(pid=client.pid)
    return client, window, item


def always_top_entry(item):
    return next(entry for entry in item.menu() if entry["label"] == "항상위")


def stored_always_top():
    settings = e2e.read_settings() or {}
    return settings.get("alwaysTop")


class AlwaysOnTopTest(e2e.TestCase):
    def test_always_on_top_is_applied_stored_and_restored(self):
        e2e.remove_settings()
        client, window, item = start(self)
        self.assertFalse(e2e.is_above(window))
        self.assertEqual(always_top_entry(item)["toggle-state"], 0)

        item.click_menu_item("항상위")
        e2e.wait_until(lambda: e2e.is_above(window), 10, "the window on top")
        e2e.wait_until(lambda: stored_always_top() is True, 10, "alwaysTop true in settings.json")
        self.assertEqual(always_top_entry(item)["toggle-state"], 1)
        client.stop()

        client, window, item = start(self)
        e2e.wait_until(lambda: e2e.is_above(window), 10, "the restarted window on top")
        self.assertEqual(always_top_entry(item)["toggle-state"], 1)

        item.click_menu_item("항상위")
        e2e.wait_until(lambda: not e2e.is_above(window), 10, "the window off top")
        e2e.wait_until(lambda: stored_always_top() is False, 10, "alwaysTop false")
        self.assertEqual(always_top_entry(item)["toggle-state"], 0)

    def test_mark_and_stored_value_follow_the_window_manager_and_every_click(self):
        e2e.remove_settings()
        _client, window, item = start(self)
        self.assertEqual(always_top_entry(item)["toggle-state"], 0)

        def shows(on):
            return (e2e.is_above(window) == on
                    and always_top_entry(item)["toggle-state"] == (1 if on else 0)
                    and stored_always_top() is on)

        e2e.set_window_state(window, "add", "above")
        e2e.wait_until(lambda: shows(True), 10, "window, mark and alwaysTop on top")
        item.click_menu_item("항상위")
        e2e.wait_until(lambda: shows(False), 10, "window, mark and alwaysTop off top")
        item.click_menu_item("항상위")
        e2e.wait_until(lambda: shows(True), 10, "window, mark and alwaysTop on top again")
        e2e.set_window_state(window, "remove", "above")
        e2e.wait_until(lambda: shows(False), 10, "window, mark and alwaysTop off top again")


if __name__ == "__main__":
    e2e.main()
