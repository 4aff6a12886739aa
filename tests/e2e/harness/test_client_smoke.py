"""The real client in the sandbox: its window shows the start page fetched from the stand-in
over HTTPS, its tray item reaches the tray host, and a screenshot of the window is kept."""

import e2e


class ClientSmokeTest(e2e.TestCase):
    def test_client_shows_the_start_page_and_its_tray_item(self):
        client = e2e.start_client()
        self.addCleanup(client.stop)
        window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME, timeout=60)

        request = e2e.wait_for_request("/app")
        self.assertEqual((request["scheme"], request["host"], request["status"]),
                         ("https", e2e.service_host(), 200))
        self.assertRegex(request["query"], r"^nc=\d+$")

        item = e2e.tray().wait_for_item(timeout=20)
        self.assertEqual(item.property("ToolTip")["title"], e2e.PRODUCT_NAME)

        e2e.screenshot_when_painted("client-window", window, timeout=30)
        self.assertTrue(client.running(), client.output())


if __name__ == "__main__":
    e2e.main()
