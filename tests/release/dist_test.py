#!/usr/bin/env python3
"""The release as a user gets it.

`./run dist` runs in two clean clones of the commit, one after the other;
the two zips must be the same bytes. Then one of them is checked as a user receives it:
its entries, the checksum file, the guides, the imports of both binaries,
their version resources and the plug-in's own resources (through
release_wintest.exe under Wine), and qrlhost.exe unpacked into a folder of
its own, outside any build tree, running `title`, `--version` and one
`apply` by itself.

The clones are of the commit checked out in WZ_SOURCE: what is not
committed is not in them. CTest passes WZ_SOURCE, WZ_RELEASE_CHECKER,
WZ_OBJDUMP, WZ_WINE_LOADER and the Wine prefix (cmake/release.cmake).
"""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
import zipfile

SOURCE = os.environ.get("WZ_SOURCE", "")
CHECKER = os.environ.get("WZ_RELEASE_CHECKER", "")
OBJDUMP = os.environ.get("WZ_OBJDUMP", "")
WINE = os.environ.get("WZ_WINE_LOADER", "")

ENTRIES = ["README-en.txt", "README-ja.txt", "WZ_QRL.dll", "qrlhost.exe"]

# Windows' own DLLs, the only ones a shipped binary may import. The plug-in
# needs four of them; qrlhost, a few more (COM for the imaging component).
PLUGIN_IMPORTS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
SYSTEM_DLLS = PLUGIN_IMPORTS | {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "shell32.dll", "shlwapi.dll", "version.dll", "windowscodecs.dll", "ws2_32.dll", "ucrtbase.dll",
}


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # nothing here opens a window
    return env


def columns(line, japanese):
    """The columns a line takes in Notepad; ambiguous characters (×) are
    full-width in a Japanese font."""
    wide = "WFA" if japanese else "WF"
    return sum(2 if unicodedata.east_asian_width(c) in wide else 1 for c in line)


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP whose pixels are pixel(x, y) = (r, g, b)."""
    stride = (3 * width + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def read_bmp(data):
    """The pixels of an uncompressed 24- or 32-bit BMP as {(x, y): (r, g, b)}."""
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        raise ValueError(f"a BMP of {bits} bits, compression {compression}")
    size = bits // 8
    stride = (size * width + 3) & ~3
    pixels = {}
    for y in range(abs(height)):
        row = offset + stride * (abs(height) - 1 - y if height > 0 else y)
        for x in range(width):
            b, g, r = data[row + size * x: row + size * x + 3]
            pixels[(x, y)] = (r, g, b)
    return width, abs(height), pixels


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name, value in [("WZ_SOURCE", SOURCE), ("WZ_RELEASE_CHECKER", CHECKER), ("WZ_OBJDUMP", OBJDUMP),
                            ("WZ_WINE_LOADER", WINE), ("WINEPREFIX", os.environ.get("WINEPREFIX", ""))]:
            if not value:
                raise RuntimeError(f"{name} is not set (CTest sets it)")
        cls.root = tempfile.mkdtemp(prefix="wz-release-")
        try:
            cls.build_twice()
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def build_twice(cls):
        commit = run(["git", "-C", SOURCE, "rev-parse", "HEAD"]).strip()
        if run(["git", "-C", SOURCE, "status", "--porcelain", "--untracked-files=no"]).strip():
            print(f"note: {SOURCE} has changes not committed; the release is made from {commit}", file=sys.stderr)
        cls.clones = []
        for name in ("first", "second"):
            clone = os.path.join(cls.root, name)
            run(["git", "clone", "--quiet", "--no-checkout", "--no-hardlinks", SOURCE, clone])
            # The commit may be on no branch (a detached checkout): fetch it
            # by the source's HEAD.
            run(["git", "-C", clone, "fetch", "--quiet", SOURCE, "HEAD"])
            run(["git", "-C", clone, "checkout", "--quiet", "--detach", commit])
            cls.clones.append(clone)

        # One after the other, so that the two links happen at different
        # times: a time stamp left in a binary shows.
        env = dict(os.environ)
        env.pop("SOURCE_DATE_EPOCH", None)  # each clone dates its release by the commit
        for clone in cls.clones:
            started = time.monotonic()
            result = subprocess.run(["./run", "dist"], cwd=clone, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, errors="replace")
            if result.returncode != 0:
                raise AssertionError(f"./run dist in {clone} exited {result.returncode}:\n{result.stdout[-4000:]}")
            print(f"./run dist in a clean clone: {time.monotonic() - started:.1f} s", file=sys.stderr)

        first = cls.clones[0]
        with open(os.path.join(first, "VERSION")) as f:
            cls.version = f.readline().strip()
        cls.epoch = int(run(["git", "-C", first, "log", "-1", "--format=%ct"]).strip())
        cls.zip_name = f"WZ_QRL-{cls.version}-win64.zip"
        cls.zips, cls.sums = [], []
        for clone in cls.clones:
            with open(os.path.join(clone, "dist", cls.zip_name), "rb") as f:
                cls.zips.append(f.read())
            with open(os.path.join(clone, "dist", "SHA256SUMS"), "rb") as f:
                cls.sums.append(f.read())
        print(f"{cls.zip_name}: {len(cls.zips[0])} bytes", file=sys.stderr)

        # Unpacked where a user would: a folder of its own, no build tree
        # around it.
        cls.unpacked = os.path.join(cls.root, "Downloads", cls.zip_name[:-4])
        with zipfile.ZipFile(os.path.join(first, "dist", cls.zip_name)) as z:
            z.extractall(cls.unpacked)
        cls.binaries = {}
        for name in ("WZ_QRL.dll", "qrlhost.exe"):
            with open(os.path.join(cls.unpacked, name), "rb") as f:
                cls.binaries[name] = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def open_zip(self):
        return zipfile.ZipFile(os.path.join(self.clones[0], "dist", self.zip_name))

    def test_two_clean_builds_give_the_same_bytes(self):
        if self.zips[0] != self.zips[1]:
            differ = []
            with zipfile.ZipFile(os.path.join(self.clones[0], "dist", self.zip_name)) as a, \
                    zipfile.ZipFile(os.path.join(self.clones[1], "dist", self.zip_name)) as b:
                for name in sorted(set(a.namelist()) | set(b.namelist())):
                    if name not in a.namelist() or name not in b.namelist() or a.read(name) != b.read(name):
                        differ.append(name)
            self.fail(f"the two zips differ; entries that differ: {differ or 'none (the zip itself)'}")
        self.assertEqual(self.sums[0], self.sums[1])

    def test_the_checksum_file_names_the_zip_and_its_sha256(self):
        digest = hashlib.sha256(self.zips[0]).hexdigest()
        self.assertEqual(self.sums[0].decode("ascii"), f"{digest}  {self.zip_name}\n")

    def test_the_zip_holds_the_four_files_in_order_dated_by_the_commit(self):
        stamp = time.gmtime(self.epoch)
        expected_date = stamp[:5] + (stamp[5] // 2 * 2,)
        with self.open_zip() as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.namelist(), ENTRIES)
            for info in z.infolist():
                self.assertEqual(info.date_time, expected_date, info.filename)
                self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED, info.filename)
                self.assertEqual(info.extra, b"", info.filename)
            self.assertEqual(z.comment, b"")

    def guide(self, name):
        with self.open_zip() as z:
            data = z.read(name)
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"), f"{name}: no byte order mark")
        self.assertNotRegex(data, rb"(?<!\r)\n", f"{name}: a line end without CR")
        return data[3:].decode("utf-8").replace("\r\n", "\n")

    def test_the_guides_are_text_for_notepad_with_the_same_examples(self):
        examples = {}
        for name in ("README-ja.txt", "README-en.txt"):
            text = self.guide(name)
            self.assertIn(f"WZ_QRL {self.version}", text.splitlines()[0], name)
            for mark in ("```", "](", "`", "**"):
                self.assertNotIn(mark, text, f"{name}: Markdown left in the text")
            for fact in ("WZ_QRL.dll", "wz_qrl.dat", "--dir", "16 × 16", "256", "qrlhost --version"):
                self.assertIn(fact, text, name)
            examples[name] = [line for line in text.splitlines() if line.startswith("    qrlhost ")]
            self.assertEqual(len(examples[name]), 5, name)
            long_lines = [line for line in text.splitlines()
                          if columns(line, name == "README-ja.txt") > 76 and not line.startswith("    ")]
            self.assertEqual(long_lines, [], name)
        self.assertEqual(examples["README-ja.txt"], examples["README-en.txt"])
        japanese = self.guide("README-ja.txt")
        kana = len(re.findall("[\u3040-\u30ff]", japanese))
        self.assertGreater(kana, len(japanese) // 4, "README-ja.txt is written in Japanese")

    def continued_lines(self, text):
        """Each line of a paragraph or list item with the line that goes on
        with it: code, headings and the start of a new item excluded."""
        lines = text.splitlines()
        for a, b in zip(lines, lines[1:]):
            if not a.strip() or not b.strip() or a.startswith("    ") or b.startswith("    "):
                continue
            if set(b) <= set("-=") or re.match(r"\s*(・|- |\d+\. )", b):
                continue
            yield a, b

    def test_the_guides_break_lines_between_words_only(self):
        # A Japanese line may end after a mark such as 、 or 。 or before an
        # opening bracket; between two other full-width characters is inside
        # a word (フィルタープラグ / イン). English breaks at spaces, and never
        # inside a Japanese label it quotes.
        after, before = set("、。，．）」』］】：；！？"), set("（「『［【")
        for name in ("README-ja.txt", "README-en.txt"):
            japanese = name == "README-ja.txt"
            for a, b in self.continued_lines(self.guide(name)):
                last, first = a.rstrip()[-1], b.lstrip()[0]
                if last in after or first in before:
                    continue
                wide = [unicodedata.east_asian_width(c) in "WF" for c in (last, first)]
                self.assertFalse(japanese or all(wide), f"{name}: a line break inside a word:\n{a}\n{b}")

    def test_the_japanese_guide_marks_its_items_with_one_bullet_used_for_nothing_else(self):
        text = self.guide("README-ja.txt")
        with open(os.path.join(self.clones[0], "docs", "README.ja.md"), encoding="utf-8") as f:
            items = len(re.findall(r"^\s*- ", f.read(), re.MULTILINE))
        bullets = [line for line in text.splitlines() if line.lstrip().startswith("・")]
        self.assertEqual(len(bullets), items, "every item of the source, and only those, starts with ・")
        for line in text.splitlines():
            self.assertNotIn("・", line.lstrip()[1:], f"README-ja.txt: ・ inside a line, where it reads as a bullet: {line}")

    def test_the_readme_gives_the_zips_size(self):
        with open(os.path.join(self.clones[0], "README.md"), encoding="utf-8") as f:
            readme = f.read()
        stated = re.search(re.escape(self.zip_name) + r"`, ([0-9]+(?:\.[0-9]+)?) MB", readme)
        self.assertIsNotNone(stated, f"README.md gives no size in MB after {self.zip_name}")
        figure = stated.group(1)
        size = len(self.zips[0]) / 1e6
        # A figure a reader can plan by: within a tenth of the zip's size, so
        # that a few kilobytes more do not make the README wrong.
        self.assertLessEqual(abs(float(figure) - size), 0.1 * size,
                             f"README.md says the zip is {figure} MB; it is {len(self.zips[0])} bytes: write {size:.1f} MB")

    def test_no_path_of_the_build_is_inside_a_binary(self):
        paths = set(self.clones) | {self.root, SOURCE, os.path.realpath(SOURCE)}
        for name, data in self.binaries.items():
            for path in paths:
                for encoded in (path.encode(), path.encode("utf-16-le"), path.replace("/", "\\").encode()):
                    self.assertFalse(encoded in data, f"{name} holds {encoded!r}")

    def test_the_binaries_import_windows_own_dlls_only(self):
        for name, allowed in (("WZ_QRL.dll", PLUGIN_IMPORTS), ("qrlhost.exe", SYSTEM_DLLS)):
            dump = run([OBJDUMP, "-p", os.path.join(self.unpacked, name)])
            imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
            self.assertTrue(imports, name)
            self.assertLessEqual(imports, allowed, f"{name} imports {sorted(imports - allowed)}")

    def test_version_resources_and_the_plugins_own_resources(self):
        env = wine_env()
        env["WZ_RELEASE_DIR"] = windows_path(self.unpacked)
        env["WZ_RELEASE_VERSION"] = self.version
        result = subprocess.run([WINE, CHECKER], env=env, capture_output=True, text=True, errors="replace")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("[  PASSED  ] 2 tests", result.stdout)

    def qrlhost(self, *arguments):
        return subprocess.run([WINE, os.path.join(self.unpacked, "qrlhost.exe"), *arguments], cwd=self.unpacked,
                              env=wine_env(), capture_output=True)

    def test_qrlhost_from_the_zip_runs_on_its_own(self):
        title = self.qrlhost("title")
        self.assertEqual((title.returncode, title.stdout.decode("utf-8")), (0, "ルメカ\n"), title.stderr)

        version = self.qrlhost("--version")
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertEqual(version.stdout.decode("utf-8").splitlines()[0], f"qrlhost {self.version}")

        work = os.path.join(self.root, "pictures")
        os.makedirs(work, exist_ok=True)
        colour = (40, 160, 220)
        with open(os.path.join(work, "in.bmp"), "wb") as f:
            f.write(bmp(37, 21, lambda x, y: colour))
        applied = self.qrlhost("apply", windows_path(os.path.join(work, "in.bmp")), "-o",
                               windows_path(os.path.join(work, "out.bmp")))
        self.assertEqual(applied.returncode, 0, applied.stderr.decode("utf-8", "replace"))
        with open(os.path.join(work, "out.bmp"), "rb") as f:
            width, height, pixels = read_bmp(f.read())
        self.assertEqual((width, height), (37, 21))
        # The plug-in beside qrlhost.exe drew its defaults: black lines every
        # 16 pixels, the picture's own colour between them.
        wrong = [(x, y) for (x, y), p in pixels.items()
                 if p != ((0, 0, 0) if x % 16 == 0 or y % 16 == 0 else colour)]
        self.assertEqual(wrong[:5], [])
        self.assertEqual(sorted(os.listdir(self.unpacked)), sorted(ENTRIES), "apply wrote nothing beside itself")


if __name__ == "__main__":
    unittest.main(verbosity=2)
