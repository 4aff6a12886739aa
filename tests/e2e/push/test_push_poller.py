# e2e-timeout: 240
"""The push poller of the real client against the stand-in's push endpoint: the first poll
about 5 s after the start, an answer with status 500 that the body accepts, its messages as
desktop notifications in order, pushSeq stored and sent back, after a restart too."""

import json
import time

import e2e

PUSH_PATH = "/pc_push.php"
TOKEN_PREFIX = "VelPushToken["
# The first poll goes out 5 s after the poller has its token, which it takes as soon as the
# window is set up; the slack is for a loaded machine starting the client.
START_DELAY_SECONDS = 5
START_SLACK_SECONDS = 6
POLL_INTERVAL_SECONDS = 30


def push_requests(after=0):
    return [record for record in e2e.requests()[after:] if record["path"] == PUSH_PATH]


class PushPollerTest(e2e.TestCase):
    def test_polls_shows_messages_in_order_and_keeps_the_sequence_number(self):
        e2e.remove_settings()
        e2e.set_standin_script({PUSH_PATH: [
            {"status": 500, "json": {"RTN": "OK", "last": 7, "items": [
                {"title": "첫 소식", "body": "one"},
                {"title": "second", "body": "two"},
            ]}},
            {"status": 200, "json": {"RTN": "NONE"}},
        ]})
        started = time.time()
        client = e2e.start_client()
        self.addCleanup(client.stop)

        first = e2e.wait_for_request(PUSH_PATH, timeout=START_DELAY_SECONDS + START_SLACK_SECONDS
                                     + 10)
        self.assertGreaterEqual(first["time"] - started, START_DELAY_SECONDS)
        self.assertLess(first["time"] - started, START_DELAY_SECONDS + START_SLACK_SECONDS)
        token = e2e.read_settings()["pushToken"]
        self.assertTrue(token.startswith(TOKEN_PREFIX), token)
        self.assertEqual(first["method"], "POST")
        self.assertEqual(first["body"], json.dumps({"since": 0, "token": token},
                                                   separators=(",", ":")))
        headers = {name.lower(): value for name, value in first["headers"].items()}
        self.assertEqual(headers["user-agent"], "VelmorDesktop")
        self.assertEqual(headers["content-type"], "application/json")
        self.assertEqual(headers["accept"], "*/*")
        self.assertEqual(headers["host"], e2e.service_host())

        e2e.wait_for_notification("second", "two")
        shown = [(record["summary"], record["body"]) for record in e2e.notifications()]
        self.assertEqual(shown, [("첫 소식", "one"), ("second", "two")])
        e2e.wait_until(lambda: (e2e.read_settings() or {}).get("pushSeq") == 7, 10,
                       "pushSeq 7 in settings.json")

        second = e2e.wait_for_request(PUSH_PATH, timeout=POLL_INTERVAL_SECONDS + 20,
                                      after=first_index_after(first))
        self.assertEqual(json.loads(second["body"]), {"since": 7, "token": token})
        # 30 s after the end of the first cycle, which took well under a second here.
        self.assertGreaterEqual(second["time"] - first["time"], POLL_INTERVAL_SECONDS)
        self.assertLess(second["time"] - first["time"], POLL_INTERVAL_SECONDS + 5)
        # One connection, one TLS handshake, for both polls.
        self.assertEqual(second["connection"], first["connection"])
        self.assertEqual(len(e2e.notifications()), 2)

        client.stop()
        earlier = len(e2e.requests())
        restarted = e2e.start_client(name="client-restarted")
        self.addCleanup(restarted.stop)
        again = e2e.wait_for_request(PUSH_PATH, timeout=START_DELAY_SECONDS + START_SLACK_SECONDS
                                     + 10, after=earlier)
        self.assertEqual(json.loads(again["body"]), {"since": 7, "token": token})


def first_index_after(record):
    """The position in the request log just past the given record."""
    return next(index for index, seen in enumerate(e2e.requests()) if seen == record) + 1


if __name__ == "__main__":
    e2e.main()
