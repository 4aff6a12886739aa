# e2e-timeout: 180
# e2e-sandbox-options: --site tests/e2e/bridge/site
"""What the bridge script gives a page of the main window, seen from the page: electronAPI
and its channels, window.open, velmorApp.getPushToken, the DESKTOP class and pushState, on a
page of the service host and on one of another host, and that sub-frames go without it."""

import collections
import re

import e2e
from bridge_pages import (ARGUMENT_ERROR, NULL_REPLY, UNCHANGED, UNDEFINED, Case, check_cases,
                          open_call, other_url, refused, run_api_page, service_url, sync_call)

PUSH_TOKEN = re.compile(r"VelPushToken\[[0-9a-f]{32}\]")


def service_cases():
    base = service_url("/bridge/")
    wrong_channels = ["'Sync'", "'SYNC'", "'sync '", "' sync'", "new String('sync')", "'open'",
                      "undefined"]
    opening_nothing = [
        ("without an address", ""),
        ("with the empty address", "''"),
        ("with a mail address", "'mailto:someone@example.test'"),
        ("with a phone number", "'tel:+82-2-123'"),
        ("with a script address", "'javascript:document.title = 1'"),
        ("with a local file", "'file:///etc/hostname'"),
        ("with an address that does not parse", "'https://[bad'"),
        ("with a value that has no text", "{toString() { throw new Error('no text'); }}"),
    ]
    opening = [
        ("with a relative address", "'sub/page?x=1#top'", base + "sub/page?x=1#top"),
        ("with an http address in capitals",
         f"'HTTP://{e2e.service_host().upper()}/Upper'", f"http://{e2e.service_host()}/Upper"),
        ("with a target and features",
         f"'{service_url('/opened/features')}', '_self', 'width=300'",
         service_url("/opened/features")),
        ("with an object by its text", "{toString: () => 'by-text'}", base + "by-text"),
    ]
    throwing_push_states = [
        ("to another origin", f"history.pushState(null, '', '{other_url('/elsewhere')}')",
         "SecurityError"),
        ("with another this", "history.pushState.call({}, null, '', '?other-this')", "TypeError"),
    ]
    return [
        Case("one object under three names",
             "return [electronAPI === ipcRenderer, ipcRenderer === ipcRender,"
             " Object.keys(electronAPI).sort()];",
             returned=[True, True, ["on", "once", "receive", "removeAllListeners", "send"]]),
        Case("the listener methods do nothing",
             "const listener = () => { document.title = 'called'; };\n"
             "return [electronAPI.receive('sync', listener), electronAPI.on('sync', listener),"
             " electronAPI.once('sync', listener), electronAPI.removeAllListeners('sync')];",
             returned=[UNDEFINED] * 4),
        *(Case(f"send on the channel {channel}",
               f"return electronAPI.send({channel}, {{gbn: 'noti', tit: 'wrong channel'}});")
          for channel in wrong_channels),
        Case("send a message",
             "return electronAPI.send('sync',"
             " {gbn: 'noti', tit: 'from the page', msg: 'on sync'});",
             sent=[sync_call({"gbn": "noti", "tit": "from the page", "msg": "on sync"})],
             replies=[NULL_REPLY]),
        Case("send null", "return ipcRender.send('sync', null);", sent=[sync_call(None)],
             replies=[NULL_REPLY]),
        Case("send without data", "return ipcRenderer.send('sync');",
             sent=[{"command": "sync", "args": {}}],
             replies=[{"ok": False, "error": ARGUMENT_ERROR}], title="ERR:" + ARGUMENT_ERROR),
        Case("send a message that JSON cannot carry",
             "const message = {}; message.self = message;\n"
             "let text; try { JSON.stringify(message); } catch (error) { text = error.message; }\n"
             "electronAPI.send('sync', message);\n"
             "return text;",
             returned=UNCHANGED, title=lambda report: "ERR:" + report["returned"]),
        *(Case(f"window.open {label}", f"return window.open({arguments});", returned=None)
          for label, arguments in opening_nothing),
        *(Case(f"window.open {label}", f"return window.open({arguments});", returned=None,
               sent=[open_call(address)], replies=[NULL_REPLY])
          for label, arguments, address in opening),
        Case("velmorApp has getPushToken", "return [typeof velmorApp, Object.keys(velmorApp)];",
             returned=["object", ["getPushToken"]]),
        Case("a sub-frame goes without the bridge",
             "const sub = await frame();\n"
             "return [typeof sub.electronAPI, typeof sub.velmorApp, typeof sub.__velmorShell,"
             " String(sub.open).includes('[native code]'),"
             " sub.document.body.className];",
             returned=["undefined", "undefined", "undefined", True, ""]),
        Case("pushState keeps this and the arguments",
             "const returned = history.pushState({n: 1}, '', '?pushed=1');\n"
             "return [returned, history.state, location.search];",
             returned=[UNDEFINED, {"n": 1}, "?pushed=1"]),
        Case("pushState twice puts the class on a new body once",
             "const fresh = document.createElement('body');\n"
             "document.body = fresh;\n"
             "const before = fresh.className;\n"
             "history.pushState(null, '', '?a'); history.pushState(null, '', '?b');\n"
             "const rightAfter = fresh.className;\n"
             "await probe.later(0);\n"
             "return [before, rightAfter, fresh.className];",
             returned=["", "", "DESKTOP"]),
        *(Case(f"pushState that throws {label}",
               "document.body.classList.remove('DESKTOP');\n"
               f"let name; try {{ {call}; }} catch (error) {{ name = error.name; }}\n"
               "await probe.later(0);\n"
               "return [name, document.body.className];",
               returned=[error, ""])
          for label, call, error in throwing_push_states),
    ]


def foreign_cases():
    refusal = {"ok": False, "error": refused("sync")}
    return [
        Case("send a message", "return electronAPI.send('sync', {gbn: 'noti', tit: 'foreign'});",
             sent=[sync_call({"gbn": "noti", "tit": "foreign"})], replies=[refusal],
             title="ERR:" + refused("sync")),
        Case("window.open", f"return window.open('{service_url('/opened/foreign')}');",
             returned=None, sent=[open_call(service_url("/opened/foreign"))], replies=[refusal],
             title="ERR:" + refused("sync")),
        Case("the push token", "return velmorApp.getPushToken();", returned=None,
             sent=[{"command": "push_info", "args": {}}],
             replies=[{"ok": False, "error": refused("push_info")}]),
    ]


def push_token_cases():
    return [Case(f"the push token, call {n}", "return velmorApp.getPushToken();") for n in (1, 2)]


def addresses_opened_by(cases):
    return [call["args"]["jb"]["url"] for case in cases for call in case.sent
            if isinstance(call["args"].get("jb"), dict) and call["args"]["jb"].get("gbn") == "open"]


class PageApiTest(e2e.TestCase):
    def test_service_page(self):
        e2e.remove_settings()
        opened_before = len(e2e.opened_addresses())
        cases = service_cases()
        loaded, results = run_api_page(self, "/bridge/api.html", e2e.service_host(), cases)

        # The class arrives at DOMContentLoaded: the page's own script, parsed before it,
        # finds none.
        self.assertEqual((loaded["desktopAtParse"], loaded["desktopAtLoaded"],
                          loaded["bodyClass"]), (False, True, "DESKTOP"))
        check_cases(self, cases, results)

        # What the sync calls did: the one notification, and every address that window.open
        # handed over, once, in the default browser.
        e2e.wait_for_notification(summary="from the page", body="on sync")
        expected = addresses_opened_by(cases)
        for address in expected:
            e2e.wait_for_opened(address)
        self.assertEqual(collections.Counter(e2e.opened_addresses()[opened_before:]),
                         collections.Counter(expected))

    def test_page_of_another_host(self):
        opened_before = len(e2e.opened_addresses())
        cases = foreign_cases()
        loaded, results = run_api_page(self, other_url("/bridge/api.html"), e2e.other_host(), cases)

        self.assertTrue(loaded["href"].startswith(other_url("/bridge/api.html")))
        self.assertEqual(loaded["bodyClass"], "DESKTOP")
        check_cases(self, cases, results)
        self.assertEqual(e2e.opened_addresses()[opened_before:], [])

    def test_push_token_is_the_stored_one(self):
        e2e.remove_settings()
        cases = push_token_cases()
        _, results = run_api_page(self, "/bridge/api.html", e2e.service_host(), cases)

        token = (e2e.read_settings() or {}).get("pushToken")
        self.assertTrue(PUSH_TOKEN.fullmatch(token or ""), token)
        push_info = {"platform": "windows", "token": token}
        for case in cases:
            with self.subTest(case.name):
                report = results[case.name]
                self.assertEqual((report.get("returned"), report["sent"], report["replies"]),
                                 (push_info, [{"command": "push_info", "args": {}}],
                                  [{"ok": True, "value": push_info}]))


if __name__ == "__main__":
    e2e.main()
