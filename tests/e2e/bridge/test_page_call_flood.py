# e2e-timeout: 180
# e2e-sandbox-options: --site tests/e2e/bridge/site
"""A page of another host that floods the page bridge with oversized calls, ten at a time:
every call is refused, the event loop keeps answering the tray, and the client's own process
does not grow with the calls."""

import json
import time
import urllib.parse

import bridge_pages
import e2e

ROUNDS = 5
TRAY_ANSWER_BOUND_SECONDS = 1.0
MEMORY_BOUND_MIB = 100


def rounds_done():
    """The outcomes that the page reported for each round it finished, in order."""
    done = []
    for record in e2e.requests():
        if record["path"] == "/flood/round":
            query = urllib.parse.parse_qs(record["query"])
            done.append(json.loads(query["outcomes"][0]))
    return done


class PageCallFloodTest(e2e.TestCase):
    def test_oversized_calls_of_a_foreign_page_stall_nothing(self):
        bridge_pages.serve(bridge_pages.other_url("/flood/"))
        client, _ = bridge_pages.start_client(self)
        item = e2e.tray().wait_for_item(pid=client.pid)
        e2e.wait_for_request("/flood/go")
        start_mib = e2e.resident_kib(client.pid) / 1024

        e2e.set_standin_script({"/flood/go": {"body": "go"}})
        slowest = 0.0
        largest_mib = start_mib

        def enough_rounds():
            nonlocal slowest, largest_mib
            asked = time.monotonic()
            self.assertEqual([entry["label"] for entry in item.menu()],
                             ["항상위", "로그아웃", "종료"])
            slowest = max(slowest, time.monotonic() - asked)
            largest_mib = max(largest_mib, e2e.resident_kib(client.pid) / 1024)
            return len(rounds_done()) >= ROUNDS

        e2e.wait_until(enough_rounds, 120, f"{ROUNDS} rounds of the flood")
        self.assertTrue(client.running())
        self.assertLess(slowest, TRAY_ANSWER_BOUND_SECONDS)
        self.assertLess(largest_mib - start_mib, MEMORY_BOUND_MIB)
        for outcomes in rounds_done():
            self.assertEqual(outcomes, ["The page call is larger than 8 MiB and was refused"])
        print(f"slowest tray answer {slowest * 1000:.0f} ms, "
              f"UI process {start_mib:.0f} -> {largest_mib:.0f} MiB")


if __name__ == "__main__":
    e2e.main()
