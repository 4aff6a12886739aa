# e2e-timeout: 120
# e2e-sandbox-options: --site tests/e2e/bridge/site
"""The bridge script on pages that have broken what it uses, and with a page bridge that is
missing, throws or rejects. The shell runs the script before any script of a page, so these
run a copy of the built script's source in sub-frames of a page of the service host: the
shell gives sub-frames neither the script nor its page object, so the frame plants its own."""

import e2e
from bridge_pages import BRIDGE_MISSING, SCRIPT_SOURCE, Case, check_cases, run_api_page

# What the script leaves behind in a frame without a page bridge when nothing is broken.
INTACT = {"api": True, "send": BRIDGE_MISSING, "open": True, "clickPrevented": True,
          "token": None, "kept": False, "desktop": True, "pushState": True, "errors": []}

# The sabotage, run in the frame before the script, and what differs from INTACT.
SABOTAGE = [
    ("nothing", "", {}),
    ("history that throws",
     "Object.defineProperty(sub, 'history', {get() { throw new Error('history is broken'); }});",
     {"pushState": False}),
    ("history replaced", "Object.defineProperty(sub, 'history', {value: {}});",
     {"pushState": False}),
    ("body that throws",
     "Object.defineProperty(sub.document, 'body', {get() { throw new Error('body is broken'); }});",
     {"desktop": False}),
    ("body that is no element", "Object.defineProperty(sub.document, 'body', {value: {}});",
     {"desktop": False}),
    ("closest that throws",
     "sub.Element.prototype.closest = function () { throw new Error('closest is broken'); };",
     {"clickPrevented": False}),
    ("no closest", "delete sub.Element.prototype.closest;", {"clickPrevented": False}),
    ("window.open that cannot be replaced",
     "Object.defineProperty(sub, 'open', {value: sub.open, writable: false});", {"open": False}),
    ("a title that cannot be set",
     "Object.defineProperty(sub.document, 'title',"
     " {get: () => 'fixed', set() { throw new Error('the title is fixed'); }});",
     {"send": "fixed"}),
    ("a page bridge without invoke", "sub.__velmorShell = {};", {}),
    ("a page bridge whose invoke throws",
     "sub.__velmorShell = {invoke() { throw new Error('invoke broke'); }};",
     {"send": "EX:invoke broke"}),
    ("a page bridge whose invoke throws null", "sub.__velmorShell = {invoke() { throw null; }};",
     {"send": "EX:null"}),
    ("a page bridge that rejects with an error",
     "sub.__velmorShell = {invoke: () => Promise.reject(new Error('refused here'))};",
     {"send": "ERR:refused here"}),
    ("a page bridge that rejects with a text",
     "sub.__velmorShell = {invoke: () => Promise.reject('plain text')};",
     {"send": "ERR:plain text"}),
    ("a page bridge that rejects with nothing",
     "sub.__velmorShell = {invoke: () => Promise.reject()};", {"send": "ERR:undefined"}),
    ("a page bridge that rejects with an empty message",
     "sub.__velmorShell = {invoke: () => Promise.reject({message: ''})};",
     {"send": "ERR:[object Object]"}),
    ("a page bridge that rejects with a value that has no text",
     "sub.__velmorShell = {invoke: () => Promise.reject(Object.create(null))};",
     {"send": "ERR:"}),
    ("a page bridge that answers",
     "sub.__velmorShell = {invoke: (command) => Promise.resolve({answered: command})};",
     {"send": "", "token": {"answered": "push_info"}}),
    ("a velmorApp that is already there", "sub.velmorApp = {kept: true};", {"kept": True}),
]


def frame_cases():
    return [Case(f"sabotage: {name}", f"return copyInFrame((sub) => {{ {code} }});",
                 returned={**INTACT, **differences})
            for name, code, differences in SABOTAGE]


class ScriptInFramesTest(e2e.TestCase):
    def test_each_broken_step_is_lost_alone_and_nothing_throws(self):
        with open(SCRIPT_SOURCE, encoding="utf-8") as file:
            copy = e2e.standin_file("page_bridge_copy.js", file.read())
        cases = frame_cases()
        _, results = run_api_page(
            self, "/bridge/api.html", e2e.service_host(), cases,
            **{"/bridge/page_bridge_copy.js": {
                "body_file": copy, "headers": {"Content-Type": "text/javascript"}}})
        # The copies in the frames send nothing through the top frame's page bridge either.
        check_cases(self, cases, results)


if __name__ == "__main__":
    e2e.main()
