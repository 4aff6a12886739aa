# e2e-timeout: 180
# e2e-sandbox-options: --site tests/e2e/page_commands/site
"""The application's page commands in the real client, called by a page of the service host
in the main window through the shell's page object: `push_info` gives the stored token,
`sync` drives the notification daemon, the default handler and the window."""

import e2e
import page_jobs


def calls(name, *pairs):
    return {"name": name, "calls": [list(pair) for pair in pairs]}


def resolved(value):
    return {"ok": True, "value": value}


def start(test):
    e2e.remove_settings()
    client = e2e.start_client()
    test.addCleanup(client.stop)
    window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
    page_jobs.wait_for_page()
    return client, window


class PageCommandsTest(e2e.TestCase):
    def test_push_info_gives_the_token_that_settings_json_keeps(self):
        start(self)
        report = page_jobs.run(calls("push_info", ("push_info", {}), ("push_info", {"x": 1})))
        token = e2e.read_settings()["pushToken"]
        self.assertRegex(token, r"^VelPushToken\[[0-9a-f]{32}\]$")
        self.assertEqual(report["outcomes"],
                         [resolved({"platform": "windows", "token": token})] * 2)

    def test_sync_shows_opens_and_changes_the_window(self):
        client, window = start(self)
        notifications_before = len(e2e.notifications())
        report = page_jobs.run(calls(
            "sync",
            ("sync", {"jb": {"gbn": "noti", "tit": "새 소식", "msg": "본문"}}),
            ("sync", {"jb": {"gbn": "noti", "tit": 5}}),
            ("sync", {"jb": {"gbn": "open", "url": "mailto:someone@example.test"}}),
            ("sync", {"jb": {"gbn": "open", "url": "file:///etc/hostname"}}),
            ("sync", {"jb": {"gbn": "open", "url": "HTTPS://www.Example.test/a b"}}),
            ("sync", {"jb": {"gbn": "NOTI"}}),
            ("sync", {}),
            ("sync", {"jb": {"gbn": "maxi"}}),
        ))
        outcomes = report["outcomes"]
        self.assertEqual(outcomes[:6], [resolved(None)] * 6)
        self.assertEqual(outcomes[6], {
            "ok": False, "error": "invalid args `jb` for command `sync`: command sync missing "
                                  "required key jb"})
        self.assertEqual(outcomes[7], resolved(None))

        shown = e2e.notifications()[notifications_before:]
        self.assertEqual([(record["summary"], record["body"]) for record in shown],
                         [("새 소식", "본문"), (e2e.PRODUCT_NAME, "")])
        # Each handler is a process of its own: they may log in either order.
        e2e.wait_for_opened("mailto:someone@example.test")
        e2e.wait_for_opened("https://www.example.test/a%20b")
        self.assertEqual(sorted(e2e.opened_addresses()),
                         ["https://www.example.test/a%20b", "mailto:someone@example.test"])
        e2e.wait_until(lambda: e2e.is_maximized(window), 10, "the window to be maximised")

        # A second "maxi" asks the window, which is maximised now: it restores it.
        page_jobs.run(calls("maxi again", ("sync", {"jb": {"gbn": "maxi"}})))
        e2e.wait_until(lambda: not e2e.is_maximized(window), 10, "the window to be restored")

        page_jobs.run(calls("quit", ("sync", {"jb": {"gbn": "quit"}})))
        e2e.wait_until(lambda: not e2e.is_viewable(window), 10, "the window to be hidden")
        self.assertTrue(client.running())


if __name__ == "__main__":
    e2e.main()
