# e2e-timeout: 240
"""The window keeps its geometry across runs: one write after a drag, the same place and size
on every later start."""

import os
import threading
import time

import e2e

SAVE_DELAY_SECONDS = 0.3
RESTARTS = 10


class SettingsWrites:
    """Watches settings.json for writes. The store replaces the file by renaming a new one
    over it, so every write gives it a new inode; polling every few milliseconds sees each of
    them, since a debounced writer never writes twice within SAVE_DELAY."""

    def __init__(self):
        self.path = e2e.settings_path()
        self.writes = []  # (monotonic time, inode)
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def inode(self):
        try:
            return os.stat(self.path).st_ino
        except FileNotFoundError:
            return None

    def watch(self):
        last = self.inode()
        while not self.stopped.is_set():
            current = self.inode()
            if current is not None and current != last:
                with self.lock:
                    self.writes.append((time.monotonic(), current))
                last = current
            time.sleep(0.005)

    def count(self):
        with self.lock:
            return len(self.writes)

    def wait_for(self, count, timeout=10):
        e2e.wait_until(lambda: self.count() >= count, timeout, f"{count} writes of settings.json")
        with self.lock:
            return self.writes[count - 1][0]

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=5)


def start(test):
    client = e2e.start_client()
    test.addCleanup(client.stop)
    window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
    return client, window


class WindowStateTest(e2e.TestCase):
    def test_geometry_is_written_once_after_a_drag_and_restored_on_every_start(self):
        e2e.remove_settings()
        client, window = start(self)
        area = e2e.work_area()
        e2e.wait_for_geometry(window, lambda g: g.outer.right == area.right - 16,
                              what="the corner placement")
        # The placement's own moves are saved too; let that write pass first.
        e2e.wait_for_file(e2e.settings_path(), what="the first settings.json")
        e2e.wait_until(lambda: e2e.read_settings().get("w") == 380, 10, "the first save")

        writes = SettingsWrites()
        self.addCleanup(writes.stop)
        e2e.move_window(window, 100, 100)
        e2e.move_window(window, 140, 90)
        e2e.resize_window(window, 520, 760)
        e2e.move_window(window, 150, 60)
        last_change = time.monotonic()
        geometry = e2e.wait_for_geometry(
            window, lambda g: (g.outer.x, g.outer.y, g.inner.width, g.inner.height)
            == (150, 60, 520, 760), what="the moved and resized window")

        written_at = writes.wait_for(1)
        self.assertGreaterEqual(written_at - last_change, SAVE_DELAY_SECONDS - 0.1)
        self.assertLess(written_at - last_change, 2.0)
        expected = {"x": geometry.outer.x, "y": geometry.outer.y, "w": 520, "h": 760}
        settings = e2e.read_settings()
        self.assertEqual({key: settings[key] for key in expected}, expected)
        # Nothing else follows once the window keeps still.
        e2e.wait_until(lambda: time.monotonic() - written_at > 1.0, 5, "a quiet second")
        self.assertEqual(writes.count(), 1)
        client.stop()

        for run in range(RESTARTS):
            with self.subTest(run=run):
                run_writes = SettingsWrites()
                client, window = start(self)
                restored = e2e.wait_for_geometry(
                    window, lambda g: (g.outer.x, g.outer.y) == (expected["x"], expected["y"]),
                    what=f"the restored position in run {run}")
                self.assertEqual((restored.inner.width, restored.inner.height), (520, 760))
                # The placement's move is saved as well: what drifts would drift here.
                run_writes.wait_for(1)
                run_writes.stop()
                client.stop()
                settings = e2e.read_settings()
                self.assertEqual({key: settings[key] for key in expected}, expected)
        e2e.screenshot("restored")

    def test_a_move_just_before_the_close_is_what_stays_written(self):
        e2e.remove_settings()
        client, window = start(self)
        area = e2e.work_area()
        e2e.wait_for_geometry(window, lambda g: g.outer.right == area.right - 16,
                              what="the corner placement")
        e2e.wait_until(lambda: (e2e.read_settings() or {}).get("w") == 380, 10, "the first save")

        writes = SettingsWrites()
        self.addCleanup(writes.stop)
        e2e.move_window(window, 200, 150)
        e2e.wait_for_geometry(window, lambda g: (g.outer.x, g.outer.y) == (200, 150),
                              what="the moved window")
        e2e.close_window(window)
        e2e.wait_until(lambda: not e2e.is_viewable(window), 10, "the window to be hidden")
        # The close writes at once; the save that the move started may still follow, on the
        # hidden window.
        writes.wait_for(1)
        try:
            writes.wait_for(2, timeout=3)
        except e2e.E2eError:
            pass  # that save had run before the close
        settings = e2e.read_settings()
        self.assertEqual((settings["x"], settings["y"]), (200, 150))

    def test_stored_values_out_of_every_range_leave_the_window_inside_the_work_area(self):
        largest = 2**64 - 1
        cases = [
            {"x": largest, "y": largest, "w": largest, "h": largest},
            {"x": 100, "y": 100, "w": largest, "h": largest},
            {"x": -2**63, "y": 2**63 - 1},
            {"x": 2**32 - 1, "y": 2**32 - 1},
        ]
        area = e2e.work_area()

        def inside(g):
            return (g.outer.x >= area.x and g.outer.y >= area.y
                    and g.outer.right <= area.right and g.outer.bottom <= area.bottom)

        for values in cases:
            with self.subTest(values=values):
                e2e.write_settings(values)
                client, window = start(self)
                e2e.wait_for_geometry(window, inside, what=f"the window inside {area}")
                client.stop()


if __name__ == "__main__":
    e2e.main()
