#!/usr/bin/env python3
"""The page of "vexa --html" on a copy of the demo BBS, on a fixed day.

  html_page_test.py page VEXA DEMO_BBS [SANITIZER_RUNTIME]
      The page parsed as HTML: its screen's text and colours are those a caller's terminal shows
      for the same words (worked out here from the bytes of ordinary runs), text from the BBS's
      files is escaped, the page names the board, the program and the moment; with noANSI it
      has no colours, with noIBM the ASCII lines; VEXA.CNF and the exit code are those of an
      ordinary run; a caller's line left open is not waited for.
  html_page_test.py browser VEXA DEMO_BBS [SANITIZER_RUNTIME]
      The page opened in headless Chromium: the text of its screen in the browser's DOM, and the
      colours of known character cells in a screenshot. Skipped (code 77) when Chromium is
      missing or cannot start.
"""

import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
MOMENT = "2026-12-23 11:00:00"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
WORDS = ["time", "created", "gtlog", "extra", "names", "duration", "logtots", "netlog",
         "nettots", "outbound", "mailout", "pause", "logonOK?"]
# The board's name in VEXA.CNF, a caller's location in USER.CTL and a file name in GT.LOG that
# look like markup.
BOARD = '<b>Demo</b> & "Board"'
LOCATION = b"<script>"  # as long as the "Demotown" it replaces
FILE_NAME = "A&B<I>.ZIP"

# The PC palette, and the PC colour of each ANSI colour digit.
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
# The sizes the page's style gives its screen.
SCREEN_PADDING = 8
LINE_HEIGHT = 18

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def make_bbs(demo, where):
    """A copy of the demo BBS with markup-like texts in its files."""
    bbs = os.path.join(where, "bbs")
    shutil.copytree(demo, bbs)
    users = os.path.join(bbs, "USER.CTL")
    data = open(users, "rb").read()
    assert b"Demotown" in data
    open(users, "wb").write(data.replace(b"Demotown", LOCATION))
    log = os.path.join(bbs, "GT.LOG")
    text = open(log, "rb").read()
    assert b"DEMO.ZIP" in text
    open(log, "wb").write(text.replace(b"DEMO.ZIP", FILE_NAME.encode()))
    settings = os.path.join(bbs, "VEXA.CNF")
    text = open(settings, "rb").read()
    assert b"BoardName = 'The Demo Board'" in text
    open(settings, "wb").write(text.replace(b"'The Demo Board'", ("'" + BOARD + "'").encode()))
    return bbs


class Vexa:
    def __init__(self, binary, demo, sanitizer):
        self.binary = os.path.abspath(binary)
        self.demo = os.path.abspath(demo)
        self.preload = (sanitizer + ":" if sanitizer else "") + FAKETIME_LIB

    def run(self, words, stdin=subprocess.DEVNULL, charset="cp437"):
        """Runs vexa on a fresh copy of the BBS: (standard output, exit code, VEXA.CNF after)."""
        where = tempfile.mkdtemp(prefix="vexa-html-")
        try:
            bbs = make_bbs(self.demo, where)
            env = {"PATH": "/usr/bin:/bin", "GTPATH": bbs, "VEXA_DRIVE_M": bbs,
                   "VEXA_CONSOLE": "", "VEXA_CHARSET": charset, "LD_PRELOAD": self.preload,
                   "FAKETIME": "@" + MOMENT, "TZ": "UTC", "NO_FAKE_STAT": "1"}
            out_path = os.path.join(where, "out")
            with open(out_path, "wb") as out:
                process = subprocess.Popen([self.binary] + words, cwd=bbs, env=env, stdin=stdin,
                                           stdout=out, stderr=subprocess.DEVNULL)
                try:
                    # A pipe given as standard input stays open: nobody types, nobody hangs up.
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    return None, "timed out", None
                finally:
                    if process.stdin:
                        process.stdin.close()
            settings = open(os.path.join(bbs, "VEXA.CNF"), "rb").read()
            return open(out_path, "rb").read(), process.returncode, settings
        finally:
            shutil.rmtree(where)


def terminal_cells(data):
    """What a terminal shows for a report's bytes: rows of (character, PC colour or None).
    A report without its working indicator moves the cursor only by line ends and the one
    backspace of its closing erasure, and colours only by SGR sequences."""
    text = data.decode("utf-8")
    rows = [[]]
    row = column = 0
    bold, digit = False, None
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\x1b":
            m = re.match(r"\x1b\[([0-9;]*)m", text[i:])
            if not check(m, "a sequence other than a colour in a plain report: %r" % text[i:i + 8]):
                return rows
            for p in (m.group(1) or "0").split(";"):
                p = int(p or 0)
                if p == 0:
                    bold, digit = False, 7
                elif p == 1:
                    bold = True
                elif 30 <= p <= 37:
                    digit = p - 30
            i += len(m.group(0))
            continue
        if c == "\r":
            column = 0
        elif c == "\n":
            row += 1
            while len(rows) <= row:
                rows.append([])
        elif c == "\b":
            column = max(0, column - 1)
        else:
            check(column < 80, "a plain report line wider than 80 columns")
            line = rows[row]
            while len(line) <= column:
                line.append((" ", None))
            colour = None if digit is None else PC_OF_ANSI[digit] + (8 if bold else 0)
            line[column] = (c, colour)
            column += 1
        i += 1
    return rows


def cells_text(rows):
    lines = ["".join(c for c, _ in line).rstrip(" ") for line in rows]
    while lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines)


class PageParser(html.parser.HTMLParser):
    """The page's elements, its title, and its screen as rows of (character, classes)."""

    def __init__(self):
        super().__init__()
        self.tags = []
        self.title = ""
        self.styles = 0
        self.stack = []
        self.rows = [[]]
        self.in_screen = False
        self.screen_started = False
        self.span_classes = []
        self.errors = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        if tag == "style":
            self.styles += 1
        if self.in_screen:
            if tag != "span" or set(attrs) != {"class"}:
                self.errors.append("<%s %s> in the screen" % (tag, attrs))
            self.span_classes.append(attrs.get("class", "").split())
        if tag == "pre" and attrs.get("class") == "screen":
            self.in_screen = True
        if tag not in ("meta",):
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if self.stack and self.stack[-1] == tag:
            self.stack.pop()
        else:
            self.errors.append("</%s> does not close <%s>" % (tag, self.stack[-1:]))
        if self.in_screen:
            if tag == "pre":
                self.in_screen = False
            elif self.span_classes:
                self.span_classes.pop()

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "title":
            self.title += data
        if not self.in_screen:
            return
        if not self.screen_started:
            self.screen_started = True
            if data.startswith("\n"):  # the line end after <pre> is not text
                data = data[1:]
        classes = self.span_classes[-1] if self.span_classes else []
        for c in data:
            if c == "\n":
                self.rows.append([])
            else:
                self.rows[-1].append((c, classes))


def parse(page):
    parser = PageParser()
    parser.feed(page)
    parser.close()
    for error in parser.errors:
        check(False, error)
    return parser


def page_colour(classes):
    """The foreground colour a cell's classes give: f0-f15, the screen's light grey without."""
    colours = [int(c[1:]) for c in classes if re.fullmatch(r"f\d+", c)]
    check(len(colours) <= 1, "more than one colour class: %s" % classes)
    check(all(re.fullmatch(r"f(\d|1[0-5])|b[1-7]|k", c) for c in classes),
          "an unknown class among %s" % classes)
    return colours[0] if colours else 7


def compare_screen(what, parser, expected_rows, coloured):
    """The page's screen against what the terminal shows: every character, and the colour of
    every one that is not a space."""
    got_text = cells_text([[(c, None) for c, _ in line] for line in parser.rows])
    if not check(got_text == cells_text(expected_rows),
                 "%s: the screen's text differs from the terminal's:\n%s\n---\n%s" %
                 (what, got_text, cells_text(expected_rows))):
        return
    wrong = []
    for r, line in enumerate(parser.rows):
        for col, (c, classes) in enumerate(line):
            if c == " ":
                continue
            colour = page_colour(classes)
            want = expected_rows[r][col][1] if coloured else 7
            if want is None:
                want = 7
            if colour != want:
                wrong.append("row %d column %d %r: colour %d, not %d" % (r + 1, col + 1, c,
                                                                          colour, want))
            if not coloured:
                check(classes == [], "%s: classes %s without ANSI" % (what, classes))
    check(not wrong, "%s: %d cells in the wrong colour, first %s" % (what, len(wrong), wrong[:5]))


def check_markup(what, page):
    """Nothing in the page that a browser could take for markup other than the page's own."""
    for i, c in enumerate(page):
        if (ord(c) < 32 and c != "\n") or ord(c) == 127:
            check(False, "%s: control character %d at %d" % (what, ord(c), i))
            break
    allowed = re.compile(r"<(!DOCTYPE html>|/?(html|head|meta|title|style|body|header|h1|p|time|"
                         r"pre|span)[ >])")
    for m in re.finditer("<", page):
        if not allowed.match(page, m.start()):
            check(False, "%s: markup not of the page: %r" % (what, page[m.start():m.start() + 20]))
    # In the style block "&" does not appear; everywhere else it starts one of the escapes.
    for m in re.finditer("&", page):
        check(re.match(r"&(amp|lt|gt|quot);", page[m.start():]),
              "%s: a bare & at %r" % (what, page[m.start():m.start() + 12]))


def ordinary_runs(vexa, extra_words):
    """The terminal's rows for the words: the text (noANSI) and the colours (ANSI), both
    without the working indicator, both as UTF-8."""
    plain, _, _ = vexa.run(["noANSI", "nowork"] + extra_words + WORDS, charset="utf8")
    coloured, _, _ = vexa.run(["nowork"] + extra_words + WORDS, charset="utf8")
    plain_rows = terminal_cells(plain)
    colour_rows = terminal_cells(coloured)
    check(cells_text(plain_rows) == cells_text(colour_rows),
          "the report's text differs with and without ANSI")
    return colour_rows


def test_page(vexa):
    expected = ordinary_runs(vexa, [])
    text = cells_text(expected)
    # The fixture really is in the report, so the escaping below is tried on it.
    for needle in ("Jane Caller from <script>", FILE_NAME, "\u2502", "\u2500", "NOT IN NODELIST"):
        check(needle in text, "the demo report lacks %r" % needle)

    # A caller's line held open: an ordinary run would wait at "pause" for a key.
    page_bytes, code, settings = vexa.run(["--html"] + WORDS, stdin=subprocess.PIPE)
    if not check(page_bytes is not None, "the page run waited for the caller: %s" % code):
        return
    _, plain_code, plain_settings = vexa.run(WORDS)
    check(code == plain_code == 4, "exit code %s, an ordinary run's %s (4: logonOK?)" %
          (code, plain_code))
    # Define and Stamp lines turn round on each write: the lines are compared in any order.
    check(sorted(settings.split(b"\r\n")) == sorted(plain_settings.split(b"\r\n")),
          "VEXA.CNF after the page run differs from an ordinary run's")
    page = page_bytes.decode("utf-8")
    check(page.startswith("<!DOCTYPE html>\n"), "no HTML5 doctype")
    check_markup("page", page)
    parser = parse(page)
    check(parser.styles == 1, "%d style blocks" % parser.styles)
    check("script" not in parser.tags, "a script element")
    check(parser.title == BOARD + " - Quendry's GT utility - VEXA, 2026-12-23 11:00",
          "title %r" % parser.title)
    check("Please press" not in text and "Please press" not in page, "a pause prompt shown")
    compare_screen("page", parser, expected, True)
    # The heading as every report starts it: title, release, dash, text.
    heading = "Quendry's GT utility #135 - Recent visitors"
    for line in parser.rows:
        if "".join(c for c, _ in line) == heading:
            colours = [page_colour(k) for c, k in line if c != " "]
            check(colours == [11] * 18 + [3] * 4 + [12] + [14] * 14,
                  "heading colours %s" % colours)
            break
    else:
        check(False, "no heading %r" % heading)

    # Without ANSI: the same screen in the screen's own colour.
    page_bytes, _, _ = vexa.run(["--html", "noANSI"] + WORDS)
    page = page_bytes.decode("utf-8")
    check_markup("noANSI page", page)
    compare_screen("noANSI page", parse(page), expected, False)
    check("<span" not in page, "a span without ANSI")

    # noIBM: the ASCII lines, as the terminal shows them too.
    ascii_expected = ordinary_runs(vexa, ["noIBM"])
    page_bytes, _, _ = vexa.run(["--html", "noIBM"] + WORDS)
    page = page_bytes.decode("utf-8")
    parser = parse(page)
    compare_screen("noIBM page", parser, ascii_expected, True)
    screen_text = cells_text(parser.rows)
    check(not re.search("[\u2500-\u257f\u2219]", screen_text), "line characters after noIBM")
    check("-+-" in screen_text and "|" in screen_text, "no ASCII lines after noIBM")


# Headless Chromium.

def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browse(browser, profile, args, page_path):
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--force-device-scale-factor=1",
               "--hide-scrollbars"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    try:
        return subprocess.run(command + args + ["file://" + page_path], capture_output=True,
                              timeout=90)
    except subprocess.TimeoutExpired:
        return None


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, compressed = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and colour_type in (2, 6) and interlace == 0, "PNG kind"
        elif kind == b"IDAT":
            compressed += chunk
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def test_browser(vexa):
    browser = chromium()
    if browser is None:
        print("SKIP: Chromium is not installed (scripts/setup.sh installs it)")
        return SKIP
    expected = ordinary_runs(vexa, [])
    page_bytes, _, _ = vexa.run(["--html"] + WORDS)
    where = tempfile.mkdtemp(prefix="vexa-chromium-")
    try:
        page_path = os.path.join(where, "page.html")
        open(page_path, "wb").write(page_bytes)
        dom = browse(browser, os.path.join(where, "profile-dom"), ["--dump-dom"], page_path)
        if dom is None or dom.returncode != 0:
            print("SKIP: Chromium did not start: %s" %
                  ("timed out" if dom is None else dom.stderr.decode(errors="replace")[-500:]))
            return SKIP
        # Chromium ran: a page it shows without the screen is the page's fault, not a skip.
        if not check(b"<pre" in dom.stdout, "the browser's DOM holds no <pre> screen"):
            return 1
        compare_screen("browser's DOM", parse(dom.stdout.decode("utf-8")), expected, True)

        rows = len(cells_text(expected).split("\n"))
        height = 200 + rows * LINE_HEIGHT
        shot = os.path.join(where, "page.png")
        result = browse(browser, os.path.join(where, "profile-shot"),
                        ["--screenshot=" + shot, "--window-size=1000,%d" % height], page_path)
        if not check(result is not None and os.path.exists(shot), "no screenshot"):
            return 1
        check_screenshot(read_png(shot), expected)
    finally:
        shutil.rmtree(where)
    return 0


def check_screenshot(png, expected):
    width, height, pixels = png
    # The screen is the only black on the page: its box, less the padding, holds the cells.
    black = [(x, y) for y in range(height) for x in range(width) if pixels[y][x] == (0, 0, 0)]
    if not check(black, "no black screen in the screenshot"):
        return
    left, right = min(x for x, _ in black), max(x for x, _ in black)
    top = min(y for _, y in black)
    cell_width = (right - left + 1 - 2 * SCREEN_PADDING) / 80
    if not check(5 < cell_width < 20, "a cell %.2f pixels wide" % cell_width):
        return

    def box(r, c):
        x0 = left + SCREEN_PADDING + c * cell_width
        y0 = top + SCREEN_PADDING + r * LINE_HEIGHT
        return (int(x0) + 1, int(x0 + cell_width) - 1, y0 + 1, y0 + LINE_HEIGHT - 1)

    def brightest(r, c):
        x0, x1, y0, y1 = box(r, c)
        return max((pixels[y][x] for y in range(y0, y1) for x in range(x0, x1)), key=sum)

    # For each colour of the report, its first capital letter or line character: the cell's
    # strongest pixel is that colour (a glyph's stem is drawn in it whole).
    seen = set()
    for r, line in enumerate(expected):
        for c, (char, colour) in enumerate(line):
            if colour in seen or colour is None or not (char.isupper() or char in "\u2502\u2500"):
                continue
            seen.add(colour)
            got = brightest(r, c)
            want = PALETTE[colour]
            check(all(abs(g - w) <= 8 for g, w in zip(got, want)),
                  "row %d column %d %r: pixel %s, colour %d is %s" % (r + 1, c + 1, char, got,
                                                                      colour, want))
    check(len(seen) >= 8, "only colours %s tried" % sorted(seen))
    # A blank cell is black: the cell after the end of the first line.
    first = len("".join(ch for ch, _ in expected[0]).rstrip())
    x0, x1, y0, y1 = box(0, first + 1)
    check(all(pixels[y][x] == (0, 0, 0) for y in range(y0, y1) for x in range(x0, x1)),
          "the blank cell after the first line is not black")
    # Line characters meet: down a column of vertical lines, every pixel row of the line's own
    # pixel column is lit, from the first cell's top to the last one's bottom.
    columns = {}
    for r, line in enumerate(expected):
        for c, (char, _) in enumerate(line):
            if char in "\u2502\u253c":
                columns.setdefault(c, []).append(r)
    runs = [(c, rs) for c, rs in columns.items() if len(rs) >= 3 and rs[-1] - rs[0] == len(rs) - 1]
    if not check(runs, "no column of vertical lines in the report"):
        return
    c, rs = runs[0]
    x0, x1, _, _ = box(rs[0], c)
    x = max(range(x0, x1), key=lambda x: sum(pixels[top + SCREEN_PADDING + rs[0] * LINE_HEIGHT
                                                    + LINE_HEIGHT // 2][x]))
    y_top = top + SCREEN_PADDING + rs[0] * LINE_HEIGHT
    y_bottom = top + SCREEN_PADDING + (rs[-1] + 1) * LINE_HEIGHT
    dark = [y for y in range(y_top, y_bottom) if sum(pixels[y][x]) < 60]
    check(not dark, "the vertical line in column %d has gaps at pixel rows %s" % (c + 1, dark[:5]))


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("page", "browser"):
        print(__doc__)
        return 2
    if not os.path.exists(FAKETIME_LIB):
        print("SKIP: faketime is not installed")
        return SKIP
    vexa = Vexa(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
    code = test_page(vexa) if sys.argv[1] == "page" else test_browser(vexa)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    return code or 0


if __name__ == "__main__":
    sys.exit(main())
