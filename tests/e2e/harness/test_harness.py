"""The sandbox itself, with a bare WebKitGTK window in place of the client: the stand-in
is reached over HTTPS with the test CA trusted, the fake desktop services record what
reaches them, and the window manager behaves as the window tests need."""

import json
import os
import ssl
import subprocess
import threading
import time
import urllib.request

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
WEBKIT_WINDOW = os.path.join(e2e.SUPPORT_DIR, "webkit-window")


def fetch(url, data=None):
    """An answer (status, body) with the system's trust store, as any client here has it."""
    request = urllib.request.Request(url, data=data, method="POST" if data is not None else "GET")
    try:
        with urllib.request.urlopen(request, timeout=10,
                                    context=ssl.create_default_context()) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


class WebViewTest(e2e.TestCase):
    def setUp(self):
        self.nc = str(time.time_ns() // 1_000_000)
        self.page = e2e.start_client([f"{e2e.app_url()}?nc={self.nc}"], binary=WEBKIT_WINDOW,
                                     name=f"webkit-{self._testMethodName}")
        self.addCleanup(self.page.stop)
        self.window = e2e.wait_for_window(pid=self.page.pid, title="Velmor stand-in", timeout=30)

    def events(self):
        return [json.loads(line) for line in self.page.output().splitlines()]

    def test_page_loads_over_https_from_the_standin(self):
        request = e2e.wait_for_request("/app", predicate=lambda r: r["query"] == f"nc={self.nc}")
        self.assertEqual(request["scheme"], "https")
        self.assertEqual(request["host"], e2e.service_host())
        self.assertEqual(request["status"], 200)
        self.assertIn("AppleWebKit", request["headers"]["User-Agent"])
        e2e.wait_until(lambda: any(event["event"] == "load-finished" for event in self.events()),
                       10, "the page's load to finish")
        self.assertFalse([event for event in self.events()
                          if event["event"] in ("tls-error", "load-failed")])
        path = e2e.screenshot_when_painted("harness-page", self.window)
        self.assertGreater(os.path.getsize(path), 1000)

    def test_window_manager_frames_moves_and_closes(self):
        width, height = e2e.screen_size()
        top, bottom, left, right = (int(v) for v in os.environ["VELMOR_WM_MARGINS"].split(","))
        self.assertEqual(e2e.work_area(),
                         e2e.Rectangle(left, top, width - left - right, height - top - bottom))
        geometry = e2e.window_geometry(self.window)
        self.assertGreater(geometry.frame[2], 0, "the window manager draws a title bar")

        e2e.move_window(self.window, 100, 50)
        moved = e2e.wait_for_geometry(self.window, lambda g: (g.outer.x, g.outer.y) == (100, 50),
                                      what="the frame to move to 100, 50")
        self.assertEqual(moved.inner.x, 100 + moved.frame[0])

        e2e.set_window_state(self.window, "add", "above")
        e2e.wait_until(lambda: e2e.is_above(self.window), 5, "the window to be above")
        e2e.maximize_window(self.window)
        e2e.wait_until(lambda: e2e.is_maximized(self.window), 5, "the window to be maximised")
        self.assertEqual(e2e.wait_for_geometry(
            self.window, lambda g: g.outer == e2e.work_area(),
            what="the maximised frame to fill the work area").outer, e2e.work_area())

        e2e.close_window(self.window)
        e2e.wait_until(lambda: any(event["event"] == "close-request" for event in self.events()),
                       5, "the close request to reach the window")
        self.assertTrue(e2e.is_viewable(self.window), "the refused close leaves the window")
        e2e.minimize_window(self.window)
        e2e.wait_until(lambda: not e2e.is_viewable(self.window), 5, "the window to be minimised")
        self.assertIn("hidden", e2e.window_states(self.window))


class DesktopServicesTest(e2e.TestCase):
    def test_notification_reaches_the_daemon(self):
        subprocess.run(["notify-send", "-a", "누리온빛", "새 알림", "본문 text"], check=True,
                       timeout=10)
        notification = e2e.wait_for_notification(summary="새 알림")
        self.assertEqual((notification["app_name"], notification["body"]), ("누리온빛", "본문 text"))
        self.assertGreater(notification["id"], 0)

    def test_default_handler_records_each_scheme_and_local_files(self):
        cases = [("https://www.example.com/a?b=c", "https://www.example.com/a?b=c", "https"),
                 ("http://example.org/", "http://example.org/", "http"),
                 ("mailto:someone@example.com", "mailto:someone@example.com", "mailto"),
                 ("tel:+82-2-123-4567", "tel:+82-2-123-4567", "tel"),
                 ("file:///etc/hostname", "/etc/hostname", "file"),
                 ("file:///etc/", "/etc", "file")]
        for address, recorded, scheme in cases:
            with self.subTest(address=address):
                subprocess.run(["gio", "open", address], check=True, timeout=10)
                self.assertEqual(e2e.wait_for_opened(recorded)["scheme"], scheme)

    def test_tray_host_lists_reads_and_clicks_an_item(self):
        item_process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "fake_tray_item.py")],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(item_process.stdout.close)
        self.addCleanup(item_process.wait, 5)
        self.addCleanup(item_process.terminate)
        item = e2e.tray().wait_for_item(timeout=10)
        self.assertTrue(item.id.endswith("/StatusNotifierItem"))
        properties = item.properties()
        self.assertEqual((properties["Title"], properties["ToolTip"]["title"], properties["Menu"]),
                         ("누리온빛", "누리온빛", "/MenuBar"))
        self.assertEqual(properties["IconPixmap"], [{"width": 16, "height": 16, "bytes": 1024}])
        menu = [(entry["label"], entry["toggle-type"], entry["toggle-state"], entry["enabled"])
                for entry in item.menu()]
        self.assertEqual(menu, [("항상위", "checkmark", 1, True), ("로그아웃", "", -1, True),
                                ("종료", "", -1, False)])
        item.click_menu_item("로그아웃")
        item.activate(5, 6)
        item_process.terminate()
        calls = [json.loads(line) for line in item_process.stdout.read().splitlines()]
        self.assertEqual([call for call in calls if call["call"] != "AboutToShow"],
                         [{"call": "Event", "id": 2, "event": "clicked"},
                          {"call": "Activate", "x": 5, "y": 6}])
        self.assertIn({"call": "AboutToShow", "id": 0}, calls)
        registered = e2e.read_json_lines(os.environ["VELMOR_TRAY_LOG"])
        self.assertEqual([record["item"] for record in registered if record["event"] == "register"],
                         [item.id])
        e2e.wait_until(lambda: not e2e.tray().items(), 10, "the item to leave the tray host")


class StandinTest(e2e.TestCase):
    def test_scripted_answers_run_in_order_and_restart_when_rewritten(self):
        push_url = f"https://{e2e.service_host()}/pc_push.php"
        earlier = len(e2e.requests())
        e2e.standin_file("installer.bin", b"\x00\x01binary")
        e2e.set_standin_script({
            "POST /pc_push.php": [{"json": {"RTN": "OK", "last": 1}}, {"status": 500, "body": "x"}],
            "/pub/setup.exe": {"body_file": "installer.bin"},
        })
        answers = [fetch(push_url, b'{"n":%d}' % n) for n in range(3)]
        self.assertEqual(answers, [(200, b'{"RTN": "OK", "last": 1}'), (500, b"x"), (500, b"x")])
        self.assertEqual(fetch(f"https://{e2e.service_host()}/pub/setup.exe"),
                         (200, b"\x00\x01binary"))
        bodies = [r["body"] for r in e2e.requests()[earlier:] if r["path"] == "/pc_push.php"]
        self.assertEqual(bodies, ['{"n":0}', '{"n":1}', '{"n":2}'])

        e2e.set_standin_script({"/pc_push.php": [{"status": 201, "body": "again"}]})
        self.assertEqual(fetch(push_url, b"{}"), (201, b"again"))

    def test_held_back_and_dropped_answers(self):
        push_url = f"https://{e2e.service_host()}/pc_push.php"
        e2e.set_standin_script({"/pc_push.php": [{"drop": True}, {"delay_ms": 5000, "body": "late"}]})
        with self.assertRaises((urllib.error.URLError, ConnectionError)):
            fetch(push_url, b"{}")
        earlier = len(e2e.requests())
        answers = []
        held = threading.Thread(target=lambda: answers.append(fetch(push_url, b"{}")))
        held.start()
        self.assertEqual(e2e.wait_for_request("/pc_push.php", after=earlier)["status"], 200)
        self.assertTrue(held.is_alive(), "the request is logged while its answer is held back")
        held.join(timeout=15)
        self.assertEqual(answers, [(200, b"late")])
        statuses = [r["status"] for r in e2e.requests() if r["path"] == "/pc_push.php"]
        self.assertEqual(statuses[-2:], [0, 200])

    def test_defaults_and_plain_http_and_the_other_host(self):
        e2e.set_standin_script({})
        self.assertEqual(fetch(f"https://{e2e.service_host()}/pub/latest.json"), (204, b""))
        self.assertEqual(fetch(f"https://{e2e.service_host()}/pc_push.php", b"{}"),
                         (200, b'{"RTN": "NONE"}'))
        self.assertEqual(fetch(f"https://{e2e.service_host()}/nothing-here")[0], 404)
        status, page = fetch(f"http://{e2e.service_host()}/app?nc=5")
        self.assertEqual(status, 200)
        self.assertIn(b"Velmor stand-in", page)
        self.assertEqual(fetch(f"https://{e2e.other_host()}/app")[0], 200)
        last = e2e.requests()[-1]
        self.assertEqual((last["scheme"], last["host"]), ("https", e2e.other_host()))


class HelpersTest(e2e.TestCase):
    def test_file_writes_sees_every_write_of_its_file_only(self):
        path = os.path.join(os.environ["XDG_DATA_HOME"], "watched", "settings.json")
        writes = e2e.FileWrites(path)
        self.addCleanup(writes.stop)
        for number in range(20):  # back to back: a poller would merge some of them
            with open(f"{path}.tmp", "w") as file:
                file.write(str(number))
            os.replace(f"{path}.tmp", path)
        with open(path, "w") as file:
            file.write("in place")
        with open(os.path.join(os.path.dirname(path), "other.json"), "w") as file:
            file.write("not watched")
        writes.wait_for(21)
        self.assertEqual(writes.count(), 21)


if __name__ == "__main__":
    e2e.main(needs_client=False)
