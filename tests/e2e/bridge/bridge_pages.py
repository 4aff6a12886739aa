"""Helpers of the page bridge's end-to-end tests. The stand-in serves the pages of site/bridge/
(`--site tests/e2e/bridge/site`); its start address redirects to the page a test names, and
the pages report what they saw as POST /bridge/report, which the tests read from the
stand-in's request log."""

import json
import os
from dataclasses import dataclass, field

import e2e

REPORT_PATH = "/bridge/report"
# The title that the bridge script sets when the shell's page object is missing.
BRIDGE_MISSING = "NOBRIDGE:window.__velmorShell is missing"
# The shell's rejection of a sync call without its argument.
ARGUMENT_ERROR = "invalid args `jb` for command `sync`: command sync missing required key jb"
# How the pages report a value of undefined.
UNDEFINED = "(undefined)"
NULL_REPLY = {"ok": True, "value": None}
# The title that api.html sets before each case: "case <name>".
UNCHANGED = object()
# The bridge script as it is built into the client (tests run in the repository's root).
SCRIPT_SOURCE = os.path.join("src", "bridge", "page_bridge.js")


def refused(command):
    return f"Command {command} not allowed by ACL"


def sync_call(message):
    return {"command": "sync", "args": {"jb": message}}


def open_call(address):
    return sync_call({"gbn": "open", "url": address})


def opener_call(address):
    return {"command": "plugin:opener|open_url", "args": {"url": address}}


def service_url(path):
    return f"https://{e2e.service_host()}{path}"


def other_url(path):
    return f"https://{e2e.other_host()}{path}"


def serve(start_page, **answers):
    """Scripts the stand-in: the start address redirects to start_page (a path of the service
    host or a whole address), reports are taken, and answers maps further paths to answers."""
    script = {"/app": {"status": 302, "headers": {"Location": start_page}},
              f"POST {REPORT_PATH}": {"status": 204}}
    script.update(answers)
    e2e.set_standin_script(script)


def start_client(test):
    client = e2e.start_client()
    test.addCleanup(client.stop)
    window = e2e.wait_for_window(pid=client.pid, title=e2e.PRODUCT_NAME)
    return client, window


def report_of(record):
    if record["path"] != REPORT_PATH or record["method"] != "POST":
        return None
    try:
        return json.loads(record.get("body") or "")
    except ValueError:
        return None


def reports(after=0):
    return [report for report in map(report_of, e2e.requests()[after:]) if report]


def wait_for_report(predicate, after=0, timeout=20, what="a report of the test page"):
    """The first report from request index `after` on for which predicate(report) is true."""
    def matches(record):
        report = report_of(record)
        return report is not None and predicate(report)
    record = e2e.wait_for_json_line(e2e.environment("VELMOR_STANDIN_LOG"), matches, timeout, what,
                                    after)
    return report_of(record)


def opened_after(index):
    """The addresses that reached the default handler after the first `index` ones."""
    return e2e.opened_addresses()[index:]


@dataclass
class Case:
    """A case that api.html runs as the body of an async function; what it returned, the calls
    it sent with their replies and the title afterwards are compared. `returned` UNCHANGED:
    not compared; `title` may be a function of the case's report."""
    name: str
    code: str
    returned: object = UNDEFINED
    sent: list = field(default_factory=list)
    replies: list = field(default_factory=list)
    title: object = UNCHANGED


def run_api_page(test, start_page, host, cases, **answers):
    """Starts the client on api.html (at start_page) with the cases for `host`, waits until
    all have run and gives the page's load report and its case reports by name."""
    cases_json = [{"host": host, "name": case.name, "code": case.code} for case in cases]
    serve(start_page, **{"/bridge/cases.json": {"json": cases_json}}, **answers)
    after = len(e2e.requests())
    start_client(test)
    loaded = wait_for_report(lambda r: r["kind"] == "loaded", after=after,
                             what="the test page's load")
    wait_for_report(lambda r: r["kind"] == "done" and r["page"] == loaded["page"], after=after,
                    timeout=60, what="the end of the cases")
    results = {r["name"]: r for r in reports(after)
               if r["kind"] == "case" and r["page"] == loaded["page"]}
    return loaded, results


def check_cases(test, cases, results):
    for case in cases:
        with test.subTest(case.name):
            report = results[case.name]
            test.assertNotIn("threw", report)
            title = case.title(report) if callable(case.title) else case.title
            if title is UNCHANGED:
                title = f"case {case.name}"
            if case.returned is not UNCHANGED:
                test.assertEqual(report["returned"], case.returned)
            test.assertEqual((report["sent"], report["replies"], report["title"]),
                             (case.sent, case.replies, title))
            test.assertEqual(report["errors"], [])
