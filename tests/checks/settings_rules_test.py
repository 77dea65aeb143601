"""The configure-time rules for the build settings: good values pass, each bad one stops with a message
that names the setting and the rule it breaks."""
import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_settings.cmake")
GOOD = dict(URL="https://dashboard.meridianwork.example/", DOMAIN="meridianwork.example", LABEL="meridianwork",
            LAUNCHER="/usr/bin/xdg-open", DEMO="OFF")


def check(**changes):
    values = {**GOOD, **changes}
    args = [f"-D{k}={v}" for k, v in values.items()]
    result = subprocess.run([os.environ.get("CMAKE", "cmake"), *args, "-P", SCRIPT], capture_output=True, text=True)
    # CMake wraps long messages; compare with the line breaks folded into blanks.
    return result.returncode, " ".join(result.stderr.split())


class SettingsRules(unittest.TestCase):
    def test_accepted(self):
        for changes in [{}, {"URL": "https://meridianwork.example/"}, {"URL": "https://a.b.meridianwork.example/"},
                        {"DOMAIN": "xn--bcher-kva.example", "URL": "https://dash.xn--bcher-kva.example/"},
                        {"DEMO": "ON", "DOMAIN": "localhost", "URL": "http://localhost:8765/"},
                        {"DEMO": "ON", "DOMAIN": "localhost", "URL": "https://localhost/"}]:
            with self.subTest(changes=changes):
                code, err = check(**changes)
                self.assertEqual(code, 0, err)

    def test_refused_with_the_setting_and_the_rule(self):
        cases = [
            ({"URL": "http://dashboard.meridianwork.example/"}, "VANTREL_DASHBOARD_URL", "must use https"),
            ({"URL": "https://dashboard.meridianwork.example:8443/"}, "VANTREL_DASHBOARD_URL", "port"),
            ({"URL": "https://user@dashboard.meridianwork.example/"}, "VANTREL_DASHBOARD_URL", "user information"),
            ({"URL": "https://dashboard.meridianwork.example/app"}, "VANTREL_DASHBOARD_URL", "path must be"),
            ({"URL": "https://dashboard.meridianwork.example/?q"}, "VANTREL_DASHBOARD_URL", "path must be"),
            ({"URL": "https://dashboard.meridianwork.example/#f"}, "VANTREL_DASHBOARD_URL", "path must be"),
            ({"URL": "https://Dashboard.meridianwork.example/"}, "VANTREL_DASHBOARD_URL", "lower case"),
            ({"URL": "https://evilmeridianwork.example/"}, "VANTREL_DASHBOARD_URL", "sub-domain"),
            ({"URL": "https://meridianwork.example.evil.test/"}, "VANTREL_DASHBOARD_URL", "sub-domain"),
            ({"URL": "dashboard.meridianwork.example"}, "VANTREL_DASHBOARD_URL", "absolute address"),
            ({"DEMO": "ON", "DOMAIN": "example.org", "URL": "http://dash.example.org:80/"}, "VANTREL_DASHBOARD_URL",
             "must use https"),
            ({"DOMAIN": "localhost", "URL": "http://localhost:8765/"}, "VANTREL_DASHBOARD_URL", "must use https"),
            ({"DEMO": "ON", "DOMAIN": "localhost", "URL": "http://localhost:0/"}, "VANTREL_DASHBOARD_URL", "port"),
            ({"DOMAIN": "Meridianwork.example"}, "VANTREL_ALLOWED_DOMAIN", "lower-case"),
            ({"DOMAIN": ".meridianwork.example"}, "VANTREL_ALLOWED_DOMAIN", "leading or trailing dot"),
            ({"DOMAIN": "meridianwork.example."}, "VANTREL_ALLOWED_DOMAIN", "leading or trailing dot"),
            ({"DOMAIN": "meridianwork.example:443"}, "VANTREL_ALLOWED_DOMAIN", "no port"),
            ({"DOMAIN": "b\u00fccher.example"}, "VANTREL_ALLOWED_DOMAIN", "xn--"),
            ({"LABEL": "Meridian"}, "VANTREL_ORG_LABEL", "one lower-case label"),
            ({"LABEL": "meridian.work"}, "VANTREL_ORG_LABEL", "one lower-case label"),
            ({"LAUNCHER": "xdg-open"}, "VANTREL_LAUNCHER", "absolute path"),
        ]
        for changes, setting, rule in cases:
            with self.subTest(changes=changes):
                code, err = check(**changes)
                self.assertNotEqual(code, 0)
                self.assertIn(f"Build setting {setting} = ", err)
                self.assertIn(rule, err)


if __name__ == "__main__":
    unittest.main(verbosity=1)
