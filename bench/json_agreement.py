#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the JSON scanner's reading of real files with Python's json module.

    json_agreement.py TOKEN_DUMP FILE...

TOKEN_DUMP is varnel_token_dump. For each file that the parser reads (strict:
no NaN or Infinity, no control characters in strings), the scanner must give
no Error token, end at the text's end, and read the same values in the same
order: every key as a key (compared decoded), every string value as a string,
every number (compared by its text) and every true, false and null. A file
with comments is parsed after a comment-aware reading drops them (the scanner
reads the file as it is). For each file the parser rejects, the scanner must
show an Error token, or end inside an unclosed container or comment (a text
cut short has no token to mark). Then the same checks run on variants of the
files the parser reads, each with one fault put in: a trailing comma, a
single-quoted key, a missing ":" or ",", a leading zero, a bare word.

Prints a line per disagreeing file (at most 20) and the counts; exits 1 on any
disagreement.
"""

import json
import os
import random
import subprocess
import sys
import tempfile

MUTATIONS = ("trailing comma", "single-quoted key", "missing colon", "missing comma", "leading zero", "bare word")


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
    """Each path's tokens, as (kind, bytes) pairs, and the range its last line ends in."""
    out = subprocess.run([program, "-l", "json", *paths], check=True, capture_output=True).stdout
    result = {}
    current = paths[0]
    tokens, last_range = [], ""
    for line in out.decode("ascii").split("\n"):
        if not line:
            continue
        if line.startswith("== "):
            if tokens or last_range:
                result[current] = (tokens, last_range)
            current, tokens, last_range = line[3:], [], ""
            continue
        _, kind, rest = line.split(" ", 2)
        if kind == "LineEnd":
            last_range = rest
        else:
            tokens.append((kind, unquote(rest)))
    result[current] = (tokens, last_range)
    return result


def scanned_events(tokens):
    """The scanner's keys, strings, numbers and literals in order, and its Error count."""
    events, errors = [], 0
    piece_kind, raw = None, b""
    for kind, text in tokens:
        if kind == "Error":
            errors += 1
        if kind in ("Key", "String") or (kind == "Escape" and piece_kind):
            if piece_kind is None:
                piece_kind, raw = kind, text
                opening_only = text == b'"'
            else:
                raw += text
                opening_only = False
            if kind != "Escape" and text.endswith(b'"') and not opening_only:
                events.append((piece_kind, json.loads(raw.decode("utf-8", "surrogatepass"))))
                piece_kind, raw = None, b""
        elif kind == "Number":
            events.append(("Number", text.decode()))
        elif kind == "Literal":
            events.append(("Literal", text.decode()))
    return events, errors


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def parsed_events(text):
    """The parser's keys, strings, numbers (their text) and literals in document order."""
    document = json.loads(
        text,
        object_pairs_hook=lambda pairs: ("object", pairs),
        parse_float=lambda s: ("number", s),
        parse_int=lambda s: ("number", s),
        parse_constant=reject_constant,
    )
    events = []

    def walk(value):
        if isinstance(value, tuple) and value[0] == "object":
            for key, member in value[1]:
                events.append(("Key", key))
                walk(member)
        elif isinstance(value, tuple):
            events.append(("Number", value[1]))
        elif isinstance(value, list):
            for item in value:
                walk(item)
        elif isinstance(value, str):
            events.append(("String", value))
        else:
            events.append(("Literal", {True: "true", False: "false", None: "null"}[value]))

    walk(document)
    return events


def without_comments(text):
    """The text with its // and /* */ comments blanked out, strings left whole."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def parse(data):
    """The parser's events, or None where it rejects the text; and whether it has comments."""
    text = data.decode("utf-8")
    stripped = without_comments(text)
    try:
        return parsed_events(stripped), stripped != text
    except ValueError:
        return None, stripped != text


def mutate(data, how, rng):
    """`data` with one fault of the kind `how`, or None where it has no place for one."""
    text = data.decode("utf-8")
    if how == "trailing comma":
        places = [i for i, c in enumerate(text) if c in "}]" and text[:i].rstrip()[-1:] not in "{[,"]
        return None if not places else (lambda i: text[:i] + "," + text[i:])(rng.choice(places))
    if how == "single-quoted key":
        places = [i for i in range(len(text)) if text.startswith('":', i)]
        if not places:
            return None
        end = rng.choice(places)
        start = text.rfind('"', 0, end)
        return text[:start] + "'" + text[start + 1 : end] + "'" + text[end + 1 :]
    if how in ("missing colon", "missing comma"):
        mark = ":" if how == "missing colon" else ","
        events = []
        in_string = False
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\\" and in_string:
                i += 2
                continue
            if c == '"':
                in_string = not in_string
            elif c == mark and not in_string:
                events.append(i)
            i += 1
        return None if not events else (lambda i: text[:i] + " " + text[i + 1 :])(rng.choice(events))
    if how == "leading zero":
        places = [i for i in range(1, len(text)) if text[i].isdigit() and text[i - 1] in ": ["]
        return None if not places else (lambda i: text[:i] + "0" + text[i:])(rng.choice(places))
    if how == "bare word":
        places = [i for i in range(len(text)) if text.startswith(": ", i)]
        return None if not places else (lambda i: text[: i + 2] + "undefined, " + text[i + 2 :])(rng.choice(places))
    raise ValueError(how)


def main():
    program, paths = sys.argv[1], sys.argv[2:]
    rng = random.Random(20260301)
    counts = {"read": 0, "with comments": 0, "rejected": 0, "skipped": 0}
    mutated = {how: [0, 0] for how in MUTATIONS}  # rejected by the parser, flagged by the scanner
    faults = []
    keys = strings = values = 0

    def check(label, data, dumped, expected):
        nonlocal keys, strings, values
        tokens, last_range = dumped
        events, errors = scanned_events(tokens)
        complete = last_range == "Code After"
        if expected is None:
            if errors == 0 and complete:
                faults.append(f"{label}: the parser rejects it, the scanner shows no error")
                return False
            return True
        if errors or not complete or events != expected:
            first = next((i for i, (a, b) in enumerate(zip(events, expected)) if a != b), min(len(events), len(expected)))
            faults.append(
                f"{label}: {errors} errors, ends in {last_range!r}; event {first}: scanner "
                f"{events[first:first + 2]} parser {expected[first:first + 2]}"
            )
            return False
        keys += sum(1 for kind, _ in expected if kind == "Key")
        strings += sum(1 for kind, _ in expected if kind == "String")
        values += sum(1 for kind, _ in expected if kind in ("Number", "Literal"))
        return True

    with tempfile.TemporaryDirectory() as work:
        batch = 100
        for start in range(0, len(paths), batch):
            chunk = paths[start : start + batch]
            dumped = dump(program, chunk)
            variants = []
            for path in chunk:
                data = open(path, "rb").read()
                if data.startswith(b"\xef\xbb\xbf") or b"\0" in data or not data.strip() or not is_utf8(data):
                    counts["skipped"] += 1
                    continue
                expected, commented = parse(data)
                counts["with comments"] += commented
                counts["rejected" if expected is None else "read"] += 1
                check(path, data, dumped[path], expected)
                if expected is not None and not commented and len(data) < 200_000:
                    for how in MUTATIONS:
                        text = mutate(data, how, rng)
                        if text is None:
                            continue
                        variant = os.path.join(work, f"{len(variants)}.json")
                        open(variant, "w", encoding="utf-8").write(text)
                        variants.append((variant, how, path))
            if variants:
                dumped_variants = dump(program, [v for v, _, _ in variants])
                for variant, how, path in variants:
                    data = open(variant, "rb").read()
                    expected, _ = parse(data)
                    if expected is not None:
                        continue  # the fault made no fault (a space for a "," between two spaces...)
                    mutated[how][0] += 1
                    mutated[how][1] += check(f"{path} with a {how}", data, dumped_variants[variant], None)

    for fault in faults[:20]:
        print("DISAGREE", fault)
    print(
        f"files the parser reads: {counts['read']} ({counts['with comments']} after dropping comments), "
        f"all agree: {counts['read'] - sum(1 for f in faults if ' with a ' not in f and 'rejects' not in f)}; "
        f"keys {keys}, strings {strings}, numbers and literals {values}"
    )
    print(f"files the parser rejects: {counts['rejected']}; skipped (BOM, NUL, empty, not UTF-8): {counts['skipped']}")
    for how, (rejected, flagged) in mutated.items():
        print(f"with a {how}: the parser rejects {rejected}, the scanner flags {flagged}")
    print(f"{len(faults)} disagreements")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
