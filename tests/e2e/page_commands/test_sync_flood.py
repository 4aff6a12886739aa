# e2e-timeout: 300
# e2e-sandbox-options: --site tests/e2e/page_commands/site
"""One page sends a flood of `sync` calls at once: every promise settles, the client starts no
more threads than its worker pool and a few of the system's, the tray menu keeps answering,
and the memory comes back.

100,000 calls; VELMOR_FLOOD_CALLS sets another number. A client built with the sanitizers
(VELMOR_CLIENT_SANITIZED=1) gets 10,000 and only the bars that do not depend on its speed or
its allocator: it handles each call some 25 times slower, so that one batch of messages that
the web engine hands to the event loop keeps the tray waiting for most of a second, and the
address sanitizer keeps freed memory in quarantine by design."""

import os
import time

import e2e
import page_jobs

SANITIZED = os.environ.get("VELMOR_CLIENT_SANITIZED") == "1"
FLOOD_CALLS = int(os.environ.get("VELMOR_FLOOD_CALLS", "10000" if SANITIZED else "100000"))
EXTRA_THREADS_ALLOWED = (os.cpu_count() or 1) + 16
TRAY_ANSWER_LIMIT_SECONDS = 1.0
MEMORY_SLACK_KIB = 20 * 1024
FLOOD_TIMEOUT_SECONDS = 180
MEMORY_TIMEOUT_SECONDS = 30
SAMPLE_INTERVAL_SECONDS = 0.02


def sync_flood(name, count):
    return {"name": name, "flood": {"count": count, "command": "sync",
                                    "args": {"jb": {"gbn": "x"}}}}


class SyncFloodTest(e2e.TestCase):
    def test_every_call_settles_and_the_client_stays_responsive(self):
        client = e2e.start_client()
        self.addCleanup(client.stop)
        e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
        tray_item = e2e.tray().wait_for_item(pid=client.pid)
        page_jobs.wait_for_page()

        # A first small round starts what starts on first use (the workers among it), so
        # that "before" is the client at work, not the client at rest.
        warm_up = page_jobs.run(sync_flood("warm-up", 1000))
        self.assertEqual(warm_up["resolvedNull"], 1000, warm_up)
        threads_before = e2e.thread_count(client.pid)
        rss_before = e2e.resident_kib(client.pid)

        after = page_jobs.offer(sync_flood("flood", FLOOD_CALLS))
        most_threads, rss_peak, slowest_tray_answer, tray_answers = threads_before, rss_before, 0, 0
        deadline = time.monotonic() + FLOOD_TIMEOUT_SECONDS
        while True:
            most_threads = max(most_threads, e2e.thread_count(client.pid))
            rss_peak = max(rss_peak, e2e.resident_kib(client.pid))
            asked = time.monotonic()
            tray_item.menu()
            slowest_tray_answer = max(slowest_tray_answer, time.monotonic() - asked)
            tray_answers += 1
            report = page_jobs.result("flood", after)
            if report:
                break
            if time.monotonic() > deadline:
                raise e2e.E2eError(f"the page did not report its flood within "
                                   f"{FLOOD_TIMEOUT_SECONDS} s")
            time.sleep(SAMPLE_INTERVAL_SECONDS)

        rss_after = e2e.resident_kib(client.pid)
        settle_deadline = time.monotonic() + (0 if SANITIZED else MEMORY_TIMEOUT_SECONDS)
        while rss_after - rss_before > MEMORY_SLACK_KIB and time.monotonic() < settle_deadline:
            time.sleep(SAMPLE_INTERVAL_SECONDS * 10)
            rss_after = e2e.resident_kib(client.pid)

        print(f"flood of {FLOOD_CALLS} sync calls: sent in {report['sendMs']:.0f} ms, all "
              f"settled after {report['totalMs']:.0f} ms; threads {threads_before} -> at most "
              f"{most_threads}; slowest of {tray_answers} tray menu answers "
              f"{slowest_tray_answer * 1000:.0f} ms; RSS {rss_before / 1024:.1f} MiB -> peak "
              f"{rss_peak / 1024:.1f} MiB -> {rss_after / 1024:.1f} MiB")
        self.assertEqual(report["resolvedNull"], FLOOD_CALLS, report)
        self.assertLessEqual(most_threads - threads_before, EXTRA_THREADS_ALLOWED)
        if not SANITIZED:
            self.assertLess(slowest_tray_answer, TRAY_ANSWER_LIMIT_SECONDS)
            self.assertLessEqual(rss_after - rss_before, MEMORY_SLACK_KIB)
        self.assertTrue(client.running())


if __name__ == "__main__":
    e2e.main()
