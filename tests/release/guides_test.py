#!/usr/bin/env python3
"""The guides name the dialogs' controls as the dialogs show them.

A label's text in resources/wz_qrl.rc marks its access key with "&"
("横(&W)"); the dialog shows the letter underlined and without the mark
("横(W)"), which is how the guides (docs/README.ja.md, docs/README.en.md)
and the README must spell it. Every label with an access key that a guide
names must be one of the dialogs' own, and the two guides name each of the
settings dialog's. The source folder is WZ_SOURCE (CTest passes it) or the
checkout this file is in.
"""

import os
import re
import unittest

SOURCE = os.environ.get("WZ_SOURCE") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GUIDES = ["docs/README.ja.md", "docs/README.en.md"]

# A control or caption with its text: LTEXT "横(&W)", -1, ...
RESOURCE_TEXT = re.compile(r'^\s*(LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|AUTOCHECKBOX|CHECKBOX|CAPTION)\s+"([^"]*)"',
                           re.MULTILINE)
# A label with an access key as a guide writes it: 横(W), 他の色(O)...
GUIDE_LABEL = re.compile(r"([^\s(（「［、,;:：`]+)\(([A-Z])\)(\.\.\.)?")


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def shown(text):
    """A resource text as the dialog shows it: "&&" is an ampersand, "&" before
    a letter only underlines it."""
    return re.sub(r"&(.)", r"\1", text)


def dialog(rc, name):
    """The texts of one dialog template (IDD_SETTINGS or IDD_PICKER) of the .rc."""
    start = re.search(rf"^{name} DIALOG", rc, re.MULTILINE)
    end = rc.index("\nEND", start.end())
    return [(kind, text) for kind, text in RESOURCE_TEXT.findall(rc[start.end():end])]


class GuideLabels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rc = read("resources/wz_qrl.rc")
        cls.settings = dialog(rc, "IDD_SETTINGS")
        cls.picker = dialog(rc, "IDD_PICKER")
        cls.labels = {shown(text) for _, text in cls.settings + cls.picker}
        cls.keyed = {shown(text) for _, text in cls.settings if "&" in text}

    def test_the_rc_has_the_labels_this_test_reads(self):
        self.assertGreaterEqual(len(self.keyed), 6, self.settings)
        self.assertIn("OK", self.labels)

    def test_no_guide_uses_the_resource_notation(self):
        for path in GUIDES + ["README.md"]:
            for number, line in enumerate(read(path).splitlines(), 1):
                self.assertNotRegex(line, r"\(&[A-Za-z]\)", f"{path}:{number}: write the label as the dialog shows it")

    def test_every_label_a_guide_names_is_the_dialogs_own(self):
        for path in GUIDES + ["README.md"]:
            for match in GUIDE_LABEL.finditer(read(path)):
                self.assertIn(match.group(0), self.labels, f"{path}: {match.group(0)} is no label of resources/wz_qrl.rc")

    def test_each_guide_names_every_label_of_the_settings_dialog(self):
        for path in GUIDES:
            text = read(path)
            for label in sorted(self.keyed | {"線色", "キャンセル"}):
                self.assertTrue(label in text, f"{path} does not name the settings dialog's {label}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
