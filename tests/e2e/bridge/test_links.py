# e2e-timeout: 300
# e2e-sandbox-options: --site tests/e2e/bridge/site
"""Links of a page of the main window under real pointer clicks, with Ctrl or Shift held:
which road each click takes (sync, the URL opener, the web view), what reaches the default
handler, and whether the page stays. One table per kind of link; each row is one link,
clicked once."""

import collections
import urllib.parse
from dataclasses import dataclass

import e2e
from bridge_pages import (opener_call, open_call, other_url, refused, reports, serve,
                          service_url, start_client, wait_for_report)

# What a click on a link does.
SYNC = "opened through sync"
OPENER = "opened through the URL opener"
NAVIGATES = "ordinary navigation of the main window"
LEFT = "left to the page and the web view"

# The href of a link that leads to a new load of the links page (the page fills it in).
LANDING = "LANDING"


@dataclass
class Row:
    href: str  # a path is taken on the page's host
    target: object  # None: no target attribute
    keys: tuple
    effect: str
    image: bool = False  # the click hits an image inside the link
    svg: bool = False  # a link of an SVG picture
    page_prevents: bool = False  # the page's own click handler prevents the default action


class LinkPage:
    """The client showing links.html with one link per row, and real clicks on them. A last
    row of its own (an ordinary navigation) closes every table."""

    def __init__(self, test, rows, start_page="/bridge/links.html"):
        self.test = test
        rows = [*rows, Row(LANDING, None, (), NAVIGATES)]
        self.rows = {f"r{n}": row for n, row in enumerate(rows)}
        self.barrier = f"r{len(rows) - 1}"
        serve(start_page, **{"/bridge/rows.json": {"json": [
            {"id": id, "href": row.href, "target": row.target, "image": row.image,
             "svg": row.svg, "pagePrevents": row.page_prevents}
            for id, row in self.rows.items()]}})
        self.start = len(e2e.requests())
        self.opened_before = len(e2e.opened_addresses())
        self.client, self.window = start_client(test)
        self.ready = wait_for_report(lambda r: r["kind"] == "ready", after=self.start,
                                     what="the links page")
        self.host = urllib.parse.urlsplit(self.ready["href"]).hostname
        e2e.activate_window(self.window)
        e2e.wait_until(lambda: e2e.active_window() == self.window, 10, "the window's focus")

    def address(self, row):
        return urllib.parse.urljoin(self.ready["href"], row.href)

    def click(self, id):
        """A real click on the link with the row's keys held; gives the page's report of it
        and the request index from before the click."""
        row = self.rows[id]
        x, y = self.ready["points"][id]
        inner = e2e.window_geometry(self.window).inner
        ratio = self.ready["ratio"]
        argv = ["xdotool", "mousemove", "--sync", str(inner.x + round(x * ratio)),
                str(inner.y + round(y * ratio))]
        for key in row.keys:
            argv += ["keydown", key]
        argv += ["click", "1"]
        for key in reversed(row.keys):
            argv += ["keyup", key]
        after = len(e2e.requests())
        e2e.x_command(*argv)
        report = wait_for_report(lambda r: r["kind"] == "click" and r["id"] == id, after=after,
                                 what=f"the click on {id} ({row})")
        self.test.assertEqual((report["ctrl"], report["shift"], report["button"]),
                              ("ctrl" in row.keys, "shift" in row.keys, 0), "the keys held")
        self.test.assertEqual(report["clicked"],
                              "IMG" if row.image else "rect" if row.svg else "A")
        return report, after

    def check(self, opens=True, also_opened=()):
        """Clicks every row in order and checks what the page saw; then that the page stayed
        wherever no row navigated, and that the default handler got each address that a row
        opened (none when opens is false) and each of also_opened, once."""
        expected_openings = list(also_opened)
        for id, row in self.rows.items():
            with self.test.subTest(id=id, row=row):
                page = self.ready["page"]
                report, after = self.click(id)
                address = self.address(row)
                sent = {SYNC: [open_call(address)], OPENER: [opener_call(address)]}
                self.test.assertEqual(
                    (report["page"], report["sent"], report["prevented"], report["errors"]),
                    (page, sent.get(row.effect, []), row.effect in sent, []))
                if row.effect == NAVIGATES:
                    self.ready = wait_for_report(
                        lambda r: r["kind"] == "ready" and r["landed"] == id, after=after,
                        what=f"the page that {id} leads to")
                elif row.effect in sent and opens:
                    expected_openings.append(address)

        # Every page load since the start is one that a row asked for, and the host saw no
        # request for the address of a link that did not navigate.
        navigating = [id for id, row in self.rows.items() if row.effect == NAVIGATES]
        self.test.assertEqual([r["landed"] for r in reports(self.start) if r["kind"] == "ready"],
                              [None, *navigating])
        addresses = {urllib.parse.urlsplit(self.address(row))[1:3]
                     for row in self.rows.values() if row.effect != NAVIGATES}
        self.test.assertEqual(
            [r["path"] for r in e2e.requests()[self.start:]
             if r["method"] == "GET" and (r["host"], r["path"]) in addresses], [])
        for address in expected_openings:
            e2e.wait_for_opened(address)
        self.test.assertEqual(collections.Counter(e2e.opened_addresses()[self.opened_before:]),
                              collections.Counter(expected_openings))


def host_http(path):
    return f"http://{e2e.service_host()}{path}"


class LinksTest(e2e.TestCase):
    def test_http_links_with_a_target_of_their_own_open_once_through_sync(self):
        page = LinkPage(self, [
            Row("/opened/blank", "_blank", (), SYNC),
            Row("/opened/blank-ctrl", "_blank", ("ctrl",), SYNC),
            Row("/opened/blank-shift", "_blank", ("shift",), SYNC),
            Row("/opened/capitals", "_BLANK", (), SYNC),
            Row(host_http("/opened/plain-http"), "_blank", (), SYNC),
            Row("/opened/named", "news", (), SYNC),
            Row("/opened/named-ctrl", "news", ("ctrl",), SYNC),
            Row("/opened/named-shift", "Top", ("shift",), SYNC),
            Row("/opened/image", "_blank", (), SYNC, image=True),
            Row("/opened/picture", "_blank", (), SYNC, svg=True),
            Row("/opened/page-prevents", "_blank", (), SYNC, page_prevents=True),
            Row("/opened/page-prevents-shift", "news", ("shift",), SYNC, page_prevents=True),
        ])
        e2e.screenshot_when_painted("links-page", page.window)
        page.check()

    def test_http_links_without_one_open_through_the_url_opener_with_ctrl_or_shift(self):
        LinkPage(self, [
            Row("/opened/none-ctrl", None, ("ctrl",), OPENER),
            Row("/opened/none-shift", None, ("shift",), OPENER),
            Row("/opened/empty-ctrl", "", ("ctrl",), OPENER),
            Row("/opened/self-shift", "_self", ("shift",), OPENER),
            Row("/opened/top-ctrl", "_top", ("ctrl",), OPENER),
            Row("/opened/parent-shift", "_parent", ("shift",), OPENER),
            Row("/opened/self-capitals-ctrl", "_SELF", ("ctrl",), OPENER),
            Row(host_http("/opened/plain-http-ctrl"), None, ("ctrl",), OPENER),
        ]).check()

    def test_http_links_without_one_navigate_the_window(self):
        LinkPage(self, [
            Row(LANDING, None, (), NAVIGATES),
            Row(LANDING, "", (), NAVIGATES),
            Row(LANDING, "_self", (), NAVIGATES),
            Row(LANDING, "_top", (), NAVIGATES),
            Row(LANDING, "_parent", (), NAVIGATES),
            Row(LANDING, "_Parent", (), NAVIGATES),
        ]).check()

    def test_mail_and_phone_links(self):
        # "_blank" exactly opens them through the URL opener; without it only Ctrl or Shift do.
        LinkPage(self, [
            Row("mailto:blank@example.test", "_blank", (), OPENER),
            Row("mailto:blank-ctrl@example.test", "_blank", ("ctrl",), OPENER),
            Row("tel:+82-2-0001", "_blank", ("shift",), OPENER),
            Row("mailto:none-ctrl@example.test", None, ("ctrl",), OPENER),
            Row("tel:+82-2-0002", "_BLANK", ("shift",), OPENER),
            Row("mailto:named-ctrl@example.test", "news", ("ctrl",), OPENER),
            Row("mailto:none@example.test", None, (), LEFT),
            Row("tel:+82-2-0003", None, (), LEFT),
            Row("mailto:capitals@example.test", "_BLANK", (), LEFT),
            Row("tel:+82-2-0004", "_self", (), LEFT),
            Row("mailto:named@example.test", "news", (), LEFT),
        ]).check()

    def test_links_of_other_schemes_are_left_alone(self):
        # (A link that the web view itself follows to an address it cannot show in place,
        # such as ftp: without a target, gets the web view's own error page.)
        LinkPage(self, [
            Row("ftp://ftp.example.test/file", "_blank", (), LEFT),
            Row("file:///etc/hostname", "_blank", ("shift",), LEFT),
            Row("velmor-test:thing", "news", ("ctrl",), LEFT),
            Row("velmor-test:other", None, (), LEFT),
        ]).check()

    def test_page_of_another_host_gets_the_refusal_in_its_title(self):
        page = LinkPage(self, [
            Row("/opened/foreign", "_blank", (), SYNC),
            Row("/opened/foreign-named", "news", ("shift",), SYNC),
        ], start_page=other_url("/bridge/links.html"))
        self.assertEqual(page.host, e2e.other_host())
        page.check(opens=False)
        wait_for_report(lambda r: r["kind"] == "title" and r["title"] == "ERR:" + refused("sync"),
                        after=page.start, what="the refusal in the title")

    def test_page_that_broke_body_and_closest_loses_only_those_steps(self):
        page = LinkPage(self, [
            Row("/opened/broken-named", "news", (), LEFT),
            Row("/opened/broken-blank", "_blank", (), OPENER),
        ], start_page="/bridge/links.html?break=body,closest")
        # No class on the body and no error; window.open still goes through sync.
        self.assertEqual((page.ready["bodyClass"], page.ready["errors"], page.ready["opened"]),
                         ("", [], None))
        opened = service_url("/opened/from-broken-page")
        self.assertEqual(page.ready["openSent"], [open_call(opened)])
        page.check(also_opened=[opened])


if __name__ == "__main__":
    e2e.main()
