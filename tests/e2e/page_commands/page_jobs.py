"""Jobs for the test page of this folder (site/app/index.html): the test offers a job through
the stand-in, the page runs it through the shell's page object and posts what it saw."""

import json

import e2e

NO_JOB = {"status": 404, "body": "no job"}


def offer(job):
    """Hands the job to the page's next poll; returns the request-log index to look from."""
    after = len(e2e.requests())
    e2e.set_standin_script({"/jobs/next": [{"json": job}, NO_JOB]})
    return after


def result(name, after):
    """The page's report of the job, or None while it has not come."""
    for record in e2e.requests()[after:]:
        if record["path"] == "/jobs/done" and record.get("body"):
            report = json.loads(record["body"])
            if report.get("name") == name:
                return report
    return None


def wait_for_result(name, after, timeout=30):
    return e2e.wait_until(lambda: result(name, after), timeout, f"the page's report of {name}")


def run(job, timeout=30):
    return wait_for_result(job["name"], offer(job), timeout)


def wait_for_page(timeout=30):
    """Until the page polls for jobs, so that it and the shell's page object are there."""
    e2e.wait_for_request("/jobs/next", timeout=timeout)
