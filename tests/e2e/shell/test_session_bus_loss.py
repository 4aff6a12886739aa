# e2e-timeout: 120
"""The session bus goes away under a running client (killed, as in a crash) and comes back at
the same address: the client keeps running with its window, and its tray icon registers with
the new bus's tray host."""

import e2e


class SessionBusLossTest(e2e.TestCase):
    def test_client_outlives_its_session_bus_and_takes_up_the_next(self):
        e2e.remove_settings()
        client = e2e.start_client()
        self.addCleanup(client.stop)
        window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        e2e.tray().wait_for_item(pid=client.pid)

        e2e.stop_session_bus()
        bus = e2e.start_session_bus()
        self.addCleanup(bus.wait, 5)
        self.addCleanup(bus.terminate)
        host = e2e.start_tray_host()
        self.addCleanup(host.wait, 5)
        self.addCleanup(host.terminate)

        item = e2e.tray().wait_for_item(pid=client.pid, timeout=30)
        self.assertTrue(client.running())
        self.assertTrue(e2e.is_viewable(window))
        self.assertEqual([entry["label"] for entry in item.menu()], ["항상위", "로그아웃", "종료"])
        # The menu works on the new bus.
        item.click_menu_item("항상위")
        e2e.wait_until(lambda: e2e.is_above(window), 10, "the window on top")


if __name__ == "__main__":
    e2e.main()
