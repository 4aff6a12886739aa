# e2e-sandbox-options: --no-tray-host --no-notification-daemon
"""A sandbox without a tray host and notification daemon, for clients that must cope with
neither and take them up when they appear later."""

import os
import subprocess

import e2e


class LateServicesTest(e2e.TestCase):
    def test_services_absent_then_started(self):
        self.assertFalse(e2e.bus_name_has_owner("org.kde.StatusNotifierWatcher"))
        self.assertNotEqual(subprocess.run(["notify-send", "nobody listens"], timeout=30,
                                           capture_output=True).returncode, 0)

        daemon = e2e.start_notification_daemon()
        self.addCleanup(daemon.wait, 5)
        self.addCleanup(daemon.terminate)
        subprocess.run(["notify-send", "now someone does"], check=True, timeout=10)
        e2e.wait_for_notification(summary="now someone does")

        host = e2e.start_tray_host()
        self.addCleanup(host.wait, 5)
        self.addCleanup(host.terminate)
        self.assertEqual(e2e.tray().items(), [])
        self.assertEqual(e2e.read_json_lines(os.environ["VELMOR_TRAY_LOG"]), [])


if __name__ == "__main__":
    e2e.main(needs_client=False)
