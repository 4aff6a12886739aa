# e2e-timeout: 240
# e2e-sandbox-options: --site tests/e2e/bridge/site
"""The service page asks for 20,000 notifications at once: every call is answered, the client
starts no thread per call, and no notification whose call was answered with a failure is
shown."""

import json
import os

import bridge_pages
import e2e

COUNT = 20000
SPARE_THREADS = 16


def shown_titles():
    return {record["summary"] for record in e2e.notifications() if record.get("call") == "Notify"}


class NotificationFloodTest(e2e.TestCase):
    def test_every_call_is_answered_and_no_failed_one_is_shown(self):
        bridge_pages.serve(bridge_pages.service_url("/notify-flood/"))
        client, _ = bridge_pages.start_client(self)
        e2e.wait_for_request("/notify-flood/go")

        e2e.set_standin_script({"/notify-flood/go": {"body": "go"}})
        most_threads = 0

        def report():
            nonlocal most_threads
            most_threads = max(most_threads, e2e.thread_count(client.pid))
            done = [record for record in e2e.requests() if record["path"] == "/notify-flood/done"]
            return done[0] if done else None

        record = e2e.wait_until(report, 180, "the page's report of every call's answer")
        outcome = json.loads(record["body"])
        self.assertEqual(outcome["answered"], COUNT)
        self.assertLessEqual(most_threads, os.cpu_count() + SPARE_THREADS)

        failed = {f"n{index}" for index in outcome["failed"]}
        succeeded = {f"n{index}" for index in range(COUNT)} - failed
        self.assertTrue(succeeded, "no notification was shown at all")
        e2e.wait_until(lambda: succeeded <= shown_titles(), 30,
                       "every notification whose call succeeded at the daemon")
        self.assertEqual(failed & shown_titles(), set())
        for error in outcome["errors"]:
            self.assertRegex(error, r"^The notification was not shown: \d+ notifications are "
                                    r"already waiting$")
        print(f"{len(succeeded)} shown, {len(failed)} refused, at most {most_threads} threads")


if __name__ == "__main__":
    e2e.main()
