#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the XML scanner's reading of real files with Python's expat parser.

    xml_agreement.py TOKEN_DUMP FILE...

TOKEN_DUMP is varnel_token_dump. For each file that expat reads as
well-formed, the scanner must give no Error token, end the file in text
(Code Content), and read the same events in the same order: each start tag's
name (prefix and local name together) with its attributes' names and values
(values compared after the parser's normalisation: literal white space to
blanks, references replaced; a value holding an entity of the document's own
is compared by name only), each end tag (an empty-element tag is a start and
an end), each comment's text, each CDATA section's text, and each processing
instruction's target and data (the XML declaration by its target alone).
Files expat rejects are counted, and must show an Error token or end inside
an open construct. Files not in UTF-8, and files whose text does not start
with "<", are left out.

Prints a line per disagreeing file (at most 20) and the counts; exits 1 on any
disagreement.
"""

import html
import re
import subprocess
import sys
from xml.parsers import expat

PREDEFINED = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}


def unquote(quoted):
    """The bytes of a trace's quoted text (C escapes: \\" \\\\ \\t \\r \\n \\xHH)."""
    out = bytearray()
    i = 1
    end = len(quoted) - 1
    while i < end:
        c = quoted[i]
        if c == "\\":
            n = quoted[i + 1]
            if n == "x":
                out.append(int(quoted[i + 2 : i + 4], 16))
                i += 4
                continue
            out += {"t": b"\t", "r": b"\r", "n": b"\n"}.get(n, n.encode())
            i += 2
            continue
        out += c.encode()
        i += 1
    return bytes(out)


def dump(program, paths):
    """Each path's tokens, as (line, kind, text) triples, and the range its last line ends in."""
    out = subprocess.run([program, "-l", "xml", *paths], check=True, capture_output=True).stdout
    result = {}
    current = None if len(paths) > 1 else paths[0]
    tokens, last_range = [], ""
    for line in out.decode("ascii").split("\n"):
        if not line:
            continue
        if line.startswith("== "):
            if current is not None:
                result[current] = (tokens, last_range)
            current, tokens, last_range = line[3:], [], ""
            continue
        place, kind, rest = line.split(" ", 2)
        if kind == "LineEnd":
            last_range = rest
        else:
            text = unquote(rest).decode("utf-8", "surrogateescape")
            tokens.append((int(place.split(":")[0]), kind, text))
    result[current] = (tokens, last_range)
    return result


def decode_value(raw):
    """An attribute value as the parser gives it, or None where it holds an entity of the document's own."""
    raw = re.sub(r"[\t\n\r]", " ", raw)
    unknown = False

    def replace(match):
        nonlocal unknown
        body = match.group(1)
        if body.startswith("#x"):
            return chr(int(body[2:], 16))
        if body.startswith("#"):
            return chr(int(body[1:]))
        if body in PREDEFINED:
            return PREDEFINED[body]
        unknown = True
        return ""

    value = re.sub(r"&([^;]*);", replace, raw)
    return None if unknown else value


def scanned_events(tokens):
    """The scanner's events in order, and its Error count."""
    events, errors = [], 0
    i = 0
    n = len(tokens)

    def joined(start, opener, closer):
        """The text of a construct from token `start` through the token that ends with `closer`."""
        nonlocal i, errors
        text, line = "", tokens[start][0]
        j = start
        while j < n:
            ln, kind, t = tokens[j]
            if ln != line:
                text += "\n" * (ln - line)
                line = ln
            text += t
            errors += kind == "Error"
            if text.endswith(closer) and len(text) >= len(opener) + len(closer):
                break
            j += 1
        i = j + 1
        return text[len(opener) : len(text) - len(closer)]

    stack = []
    while i < n:
        line, kind, text = tokens[i]
        if kind == "Error":
            errors += 1
            i += 1
        elif kind == "Comment" and text.startswith("<!--"):
            events.append(("comment", joined(i, "<!--", "-->")))
        elif kind == "CData" and text.startswith("<![CDATA["):
            events.append(("cdata", joined(i, "<![CDATA[", "]]>")))
        elif kind == "Instruction" and text.startswith("<?"):
            body = joined(i, "<?", "?>")
            target = re.match(r"[^\s]*", body).group(0)
            data = body[len(target) :].lstrip(" \t\r\n")
            events.append(("pi", target, None if target == "xml" else data))
        elif kind == "Punctuation" and text in ("<", "</"):
            i += 1
            name = ""
            while i < n and tokens[i][1] in ("Prefix", "Element"):
                name += tokens[i][2]
                i += 1
            if text == "</":
                events.append(("end", name))
                stack.append(None)
                while i < n and not (tokens[i][1] == "Punctuation" and tokens[i][2] == ">"):
                    errors += tokens[i][1] == "Error"
                    i += 1
                i += 1
                continue
            attributes = []
            while i < n:
                _, k, t = tokens[i]
                if k in ("Prefix", "Attribute"):
                    attribute = ""
                    while i < n and tokens[i][1] in ("Prefix", "Attribute"):
                        attribute += tokens[i][2]
                        i += 1
                    attributes.append([attribute, None])
                    continue
                if k in ("Value", "Reference") and attributes:
                    raw, line_now = "", tokens[i][0]
                    quote = t[0]
                    while i < n and tokens[i][1] in ("Value", "Reference"):
                        if tokens[i][0] != line_now:
                            raw += "\n" * (tokens[i][0] - line_now)
                            line_now = tokens[i][0]
                        raw += tokens[i][2]
                        i += 1
                        if len(raw) > 1 and raw.endswith(quote) and tokens[i - 1][1] == "Value":
                            break
                    attributes[-1][1] = ("raw", raw[1:-1])
                    continue
                if k == "Error":
                    errors += 1
                i += 1
                if k == "Punctuation" and t in (">", "/>"):
                    break
            events.append(("start", name, [(a, v) for a, v in attributes]))
            if tokens[i - 1][2] == "/>":
                events.append(("end", name))
        else:
            i += 1
    return events, errors


def parsed_events(data):
    """The parser's events in order, or None where it rejects the text."""
    parser = expat.ParserCreate()
    parser.ordered_attributes = True
    # Attributes as written: none that a DTD's defaults add.
    parser.specified_attributes = True
    events = []
    cdata = None

    def start(name, attributes):
        events.append(("start", name, list(zip(attributes[0::2], attributes[1::2]))))

    def character_data(text):
        nonlocal cdata
        if cdata is not None:
            cdata += text

    def start_cdata():
        nonlocal cdata
        cdata = ""

    def end_cdata():
        nonlocal cdata
        events.append(("cdata", cdata))
        cdata = None

    parser.StartElementHandler = start
    parser.EndElementHandler = lambda name: events.append(("end", name))
    parser.CommentHandler = lambda text: events.append(("comment", text))
    parser.ProcessingInstructionHandler = lambda target, text: events.append(("pi", target, text))
    parser.XmlDeclHandler = lambda *_: events.append(("pi", "xml", None))
    parser.CharacterDataHandler = character_data
    parser.StartCdataSectionHandler = start_cdata
    parser.EndCdataSectionHandler = end_cdata
    try:
        parser.Parse(data, True)
    except expat.ExpatError:
        return None
    return events


def same(scanned, parsed):
    """Where the two event lists first differ, or None."""
    for index, (a, b) in enumerate(zip(scanned, parsed)):
        if a[0] != b[0]:
            return index, a, b
        if a[0] == "start":
            if a[1] != b[1] or [n for n, _ in a[2]] != [n for n, _ in b[2]]:
                return index, a, b
            for (_, raw), (_, value) in zip(a[2], b[2]):
                mine = decode_value(raw[1]) if raw else ""
                # Attributes the document's own DTD types as tokens are also
                # collapsed by the parser.
                if mine is not None and mine != value and " ".join(mine.split()) != value:
                    return index, a, b
        elif a[0] == "comment" or a[0] == "cdata":
            if a[1].replace("\r", "") != b[1]:
                return index, a, b
        elif a != b:
            return index, a, b
    if len(scanned) != len(parsed):
        return min(len(scanned), len(parsed)), scanned[len(parsed) :][:1], parsed[len(scanned) :][:1]
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    program, paths = sys.argv[1], sys.argv[2:]
    counts = {
        "agree": 0,
        "disagree": 0,
        "rejected, shown": 0,
        "rejected, not shown": 0,
        "not UTF-8": 0,
        "not mark-up": 0,
    }
    reported = 0
    compared = {}
    read = {}
    for path in paths:
        data = open(path, "rb").read()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            counts["not UTF-8"] += 1
            continue
        # A file named as XML whose text is no mark-up (some ".rss" files are
        # resource scripts) is left out.
        if not data.lstrip(b"\xef\xbb\xbf \t\r\n").startswith(b"<"):
            counts["not mark-up"] += 1
            continue
        read[path] = data
    names = list(read)
    for start in range(0, len(names), 200):
        batch = names[start : start + 200]
        scans = dump(program, batch)
        for path in batch:
            tokens, last_range = scans[path]
            scanned, errors = scanned_events(tokens)
            parsed = parsed_events(read[path])
            if parsed is None:
                shown = errors > 0 or last_range not in ("", "Code Content")
                counts["rejected, shown" if shown else "rejected, not shown"] += 1
                if not shown and reported < 20:
                    reported += 1
                    print(f"{path}: the parser rejects it, the scanner shows no error")
                continue
            difference = same(scanned, parsed)
            if difference is None and errors == 0 and last_range in ("", "Code Content"):
                counts["agree"] += 1
                for event in parsed:
                    compared[event[0]] = compared.get(event[0], 0) + 1
                continue
            counts["disagree"] += 1
            if reported < 20:
                reported += 1
                if errors:
                    print(f"{path}: {errors} Error tokens in a well-formed file")
                elif difference is None:
                    print(f"{path}: ends in {last_range}")
                else:
                    index, a, b = difference
                    print(f"{path}: event {index}: scanner {html.escape(str(a))[:200]} / parser {str(b)[:200]}")
    total = sum(counts.values())
    print(f"{total} files: " + ", ".join(f"{count} {name}" for name, count in counts.items()))
    print("events agreed on: " + ", ".join(f"{count} {name}" for name, count in sorted(compared.items())))
    return 1 if counts["disagree"] or counts["rejected, not shown"] else 0


if __name__ == "__main__":
    sys.exit(main())
