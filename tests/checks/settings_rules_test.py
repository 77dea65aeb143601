"""The configure-time rules for the build settings: good values pass, each bad one stops with a message
that names the setting and the rule it breaks."""
import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_settings.cmake")
GOOD = dict(URL="https://dashboard.meridianwork.example/", DOMAIN="meridianwork.example", LABEL="meridianwork",
            LAUNCHER="/usr/bin/xdg-open", DEMO="OFF", SIGN_IN_HOSTS="", NOTIFICATIONS="ask")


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
                        {"DEMO": "ON", "DOMAIN": "localhost", "URL": "https://localhost/"},
                        {"NOTIFICATIONS": "off"}]:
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
            ({"NOTIFICATIONS": "allow"}, "VANTREL_NOTIFICATIONS", "ask or off"),
            ({"NOTIFICATIONS": "Off"}, "VANTREL_NOTIFICATIONS", "ask or off"),
            ({"NOTIFICATIONS": ""}, "VANTREL_NOTIFICATIONS", "ask or off"),
        ]
        for changes, setting, rule in cases:
            with self.subTest(changes=changes):
                code, err = check(**changes)
                self.assertNotEqual(code, 0)
                self.assertIn(f"Build setting {setting} = ", err)
                self.assertIn(rule, err)


class SignInHostsRules(unittest.TestCase):
    def test_accepted(self):
        for hosts in ["", "login.idp.example", ".idp.example", "login.idp.example;.sso.example.net;localhost",
                      "xn--bcher-kva.example", "sso-1.example", ".a.b.c.example",
                      # Names the domain only as a part of another one, or sits above it: not inside it.
                      "meridianwork.example.idp.test", "login-meridianwork.example", ".example.net"]:
            with self.subTest(hosts=hosts):
                code, err = check(SIGN_IN_HOSTS=hosts)
                self.assertEqual(code, 0, err)

    def test_refused_with_the_entry_and_the_rule(self):
        written_as_host = "written as the URL parser writes it"
        cases = [
            ("Login.idp.example", written_as_host),
            ("login.idp.example.", written_as_host),
            ("..idp.example", written_as_host),
            ("login.idp.example:443", written_as_host),
            ("https://login.idp.example", written_as_host),
            ("login.idp.example/", written_as_host),
            ("*.idp.example", written_as_host),
            ("login idp.example", written_as_host),
            ("login.idp.example,sso.example", written_as_host),
            ("b\u00fccher.example", written_as_host),
            ("-login.idp.example", written_as_host),
            (".", written_as_host),
            (".com", "whole top-level domain"),
            (".test", "whole top-level domain"),
            ("meridianwork.example", "redundant"),
            ("login.meridianwork.example", "redundant"),
            (".meridianwork.example", "redundant"),
            (".sso.meridianwork.example", "redundant"),
        ]
        for hosts, rule in cases:
            with self.subTest(hosts=hosts):
                code, err = check(SIGN_IN_HOSTS=hosts)
                self.assertNotEqual(code, 0)
                self.assertIn(f'Build setting VANTREL_SIGN_IN_HOSTS = "{hosts}" is invalid', err)
                self.assertIn(f'entry "{hosts}"', err)
                self.assertIn(rule, err)

    def test_every_bad_entry_is_named_and_good_ones_are_not(self):
        code, err = check(SIGN_IN_HOSTS="login.idp.example;Bad.example;.org;sso.meridianwork.example")
        self.assertNotEqual(code, 0)
        self.assertIn('entry "Bad.example": it must be a host', err)
        self.assertIn('entry ".org": a leading "." needs', err)
        self.assertIn('entry "sso.meridianwork.example": it is redundant', err)
        self.assertNotIn('entry "login.idp.example"', err)

    def test_the_domain_they_are_checked_against_is_the_builds(self):
        code, err = check(DOMAIN="idp.example", URL="https://dash.idp.example/", SIGN_IN_HOSTS="login.idp.example")
        self.assertNotEqual(code, 0)
        self.assertIn("redundant", err)
        self.assertIn('("idp.example")', err)


if __name__ == "__main__":
    unittest.main(verbosity=1)
