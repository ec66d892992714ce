#!/usr/bin/env python3
"""Makes the program's manual, data/HTML_DOC/vrx9.htm (opened by About > Help),
from docs/manual.md.

    docs/make_manual.py           write the HTML page
    docs/make_manual.py --check   exit 1 when the page is not what the source makes

The source is plain Markdown of a small kind: '#' headings, paragraphs,
'- ' lists, '|' tables, indented code blocks, `code`, **bold** and
[text](target) links. Only the standard library is used.
"""
import html
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "docs" / "manual.md"
TARGET = ROOT / "data" / "HTML_DOC" / "vrx9.htm"

STYLE = """body { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; margin: 1.5em 3em; max-width: 60em; }
h1 { font-size: 18pt; } h2 { font-size: 14pt; margin-top: 1.6em; border-bottom: 1px solid #999; }
h3 { font-size: 11pt; margin-top: 1.2em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #999; padding: 3px 6px; vertical-align: top; text-align: left; }
th { background: #e8e8e8; }
code, pre { font-family: "Courier New", Courier, monospace; }
pre { background: #f4f4f4; padding: 6px; }
"""


def anchor(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if len(part) >= 2 and part.startswith("`") and part.endswith("`"):
            out.append("<code>" + html.escape(part[1:-1], quote=False) + "</code>")
            continue
        s = html.escape(part, quote=False)
        s = re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", s)
        s = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", lambda m: '<a href="%s">%s</a>' % (m.group(2), m.group(1)), s)
        out.append(s)
    return "".join(out)


def table_row(line):
    cells = line.strip().strip("|").split("|")
    # "\|" inside a cell stands for a bar
    joined, cur = [], None
    for c in cells:
        if cur is not None:
            cur += "|" + c
        else:
            cur = c
        if cur.endswith("\\"):
            cur = cur[:-1]
            continue
        joined.append(cur.strip())
        cur = None
    return joined


def convert(md):
    lines = md.split("\n")
    body, toc = [], []
    title = "Voranex"
    i = 0
    para = []

    def flush():
        if para:
            body.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    while i < len(lines):
        line = lines[i]
        if not line.strip():
            flush()
            i += 1
            continue
        m = re.match(r"^(#{1,4}) (.*)$", line)
        if m:
            flush()
            level, text = len(m.group(1)), m.group(2).strip()
            if level == 1:
                title = text
                body.append("<h1>%s</h1>" % inline(text))
            else:
                a = anchor(text)
                if level == 2:
                    toc.append('<li><a href="#%s">%s</a></li>' % (a, inline(text)))
                body.append('<h%d id="%s">%s</h%d>' % (level, a, inline(text), level))
            i += 1
            continue
        if line.startswith("    ") and not para:
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            body.append("<pre>" + html.escape("\n".join(block), quote=False) + "</pre>")
            continue
        if line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out = ["<table>"]
            head = table_row(rows[0])
            out.append("<tr>" + "".join("<th>%s</th>" % inline(c) for c in head) + "</tr>")
            for r in rows[2:]:
                out.append("<tr>" + "".join("<td>%s</td>" % inline(c) for c in table_row(r)) + "</tr>")
            out.append("</table>")
            body.append("\n".join(out))
            continue
        if line.startswith("- "):
            flush()
            items = []
            while i < len(lines) and (lines[i].startswith("- ") or lines[i].startswith("  ")):
                if lines[i].startswith("- "):
                    items.append(lines[i][2:].strip())
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            body.append("<ul>\n" + "\n".join("<li>%s</li>" % inline(t) for t in items) + "\n</ul>")
            continue
        para.append(line.strip())
        i += 1
    flush()
    # the table of contents goes after the first paragraph that follows the title
    contents = '<h2 id="contents">Contents</h2>\n<ul>\n' + "\n".join(toc) + "\n</ul>"
    for k, b in enumerate(body):
        if b.startswith("<h2"):
            body.insert(k, contents)
            break
    return ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n"
            "<style>\n%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n"
            % (html.escape(title), STYLE, "\n".join(body)))


def main():
    page = convert(SOURCE.read_text(encoding="utf-8"))
    if "--check" in sys.argv[1:]:
        have = TARGET.read_text(encoding="utf-8") if TARGET.exists() else ""
        if have != page:
            print("%s is not in step with %s: run docs/make_manual.py" % (TARGET, SOURCE), file=sys.stderr)
            return 1
        return 0
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    TARGET.write_text(page, encoding="utf-8", newline="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
