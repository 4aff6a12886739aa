# e2e-timeout: 120
"""First start without settings.json: the default window at the corner of the work area."""

import e2e

INNER_WIDTH, INNER_HEIGHT = 380, 700
EDGE_MARGIN = 16


class FirstStartTest(e2e.TestCase):
    def test_opens_the_default_window_in_the_corner(self):
        e2e.remove_settings()
        client = e2e.start_client()
        self.addCleanup(client.stop)
        window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        e2e.wait_for_request("/app")

        area = e2e.work_area()
        geometry = e2e.wait_for_geometry(
            window,
            lambda g: (g.outer.right, g.outer.bottom) == (area.right - EDGE_MARGIN,
                                                          area.bottom - EDGE_MARGIN),
            what="the corner placement")
        self.assertEqual((geometry.inner.width, geometry.inner.height),
                         (INNER_WIDTH, INNER_HEIGHT))
        self.assertFalse(e2e.is_above(window))

        item = e2e.tray().wait_for_item()
        menu = item.menu()
        self.assertEqual([entry["label"] for entry in menu], ["항상위", "로그아웃", "종료"])
        self.assertEqual(menu[0]["toggle-type"], "checkmark")
        self.assertEqual(menu[0]["toggle-state"], 0)
        self.assertEqual(item.properties()["ToolTip"]["title"], e2e.PRODUCT_NAME)
        e2e.screenshot_when_painted("first-start", window)


if __name__ == "__main__":
    e2e.main()
