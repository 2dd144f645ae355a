#!/usr/bin/env python3
"""Compiles a key map text source (see azertfr.txt) into a KMAP file.

Usage: kmapc.py SOURCE OUTPUT

Source lines ('#' as the first non-blank character starts a comment line):
  rule [mask=F] [exclude=F] [parity=0|1]   a key rule; pair lines follow
  dead CODE CHAR [mask=F] [exclude=F] [parity=0|1]
                                           a dead key; its sub rules follow
  sub [mask=F] [exclude=F] [parity=0|1]    a sub rule of the last dead key; pair lines follow
  CODE CHAR [CODE CHAR ...]                pairs: a key code in hex, then its character
F is a '+'-joined list of KeyFlags names (Shift, CapsLock, RightAlt, ...) or hex numbers.
CHAR is one character (written in ISO-8859-1), 'space', or 0xNN for a byte.
Defaults: mask 0, exclude 0, parity 1 (a rule that always applies).
Layout written: header, dead keys, sub rules, key rules, then all pair lists.
"""

import struct
import sys

FLAGS = {
    "RightShift": 1 << 0, "LeftShift": 1 << 1, "Control": 1 << 2, "Alt": 1 << 3,
    "ScrollLock": 1 << 4, "NumLock": 1 << 5, "CapsLock": 1 << 6, "Insert": 1 << 7,
    "LeftControl": 1 << 8, "LeftAlt": 1 << 9, "PrintScreenHeld": 1 << 10, "Pause": 1 << 11,
    "ScrollLockHeld": 1 << 12, "NumLockHeld": 1 << 13, "CapsLockHeld": 1 << 14,
    "InsertHeld": 1 << 15, "Tab": 1 << 16, "Enter": 1 << 17, "Space": 1 << 18, "Up": 1 << 19,
    "Down": 1 << 20, "Right": 1 << 21, "Left": 1 << 22, "Keypad0": 1 << 23,
    "RightControl": 1 << 24, "RightAlt": 1 << 25, "PageUp": 1 << 26, "PageDown": 1 << 27,
    "Home": 1 << 28, "End": 1 << 29, "Delete": 1 << 30, "Shift": 1 << 31,
}


class SourceError(Exception):
    pass


def parse_flags(text):
    value = 0
    for name in text.split("+"):
        if name in FLAGS:
            value |= FLAGS[name]
        else:
            try:
                value |= int(name, 16)
            except ValueError:
                raise SourceError("unknown flag %r" % name) from None
    return value


def parse_char(text):
    if text == "space":
        return 0x20
    if len(text) == 4 and text.startswith("0x"):
        return int(text, 16)
    if len(text) != 1:
        raise SourceError("a character is one letter, 'space' or 0xNN, not %r" % text)
    try:
        return text.encode("iso-8859-1")[0]
    except UnicodeEncodeError:
        raise SourceError("%r is not in ISO-8859-1" % text) from None


def parse_code(text):
    code = int(text, 16)
    if not 1 <= code <= 0xFF:
        raise SourceError("key code %r out of range" % text)
    return code


def parse_condition(words):
    cond = {"mask": 0, "exclude": 0, "parity": 1}
    for word in words:
        key, sep, value = word.partition("=")
        if not sep or key not in cond:
            raise SourceError("expected mask=, exclude= or parity=, got %r" % word)
        cond[key] = int(value) if key == "parity" else parse_flags(value)
    return cond


def parse(lines):
    rules, deads = [], []
    target = None  # the pair list that pair lines go to
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        try:
            if words[0] == "rule":
                rule = dict(parse_condition(words[1:]), pairs=[])
                rules.append(rule)
                target = rule["pairs"]
            elif words[0] == "dead":
                if len(words) < 3:
                    raise SourceError("dead needs a key code and a character")
                dead = dict(parse_condition(words[3:]), code=parse_code(words[1]),
                            char=parse_char(words[2]), subs=[])
                deads.append(dead)
                target = None
            elif words[0] == "sub":
                if not deads:
                    raise SourceError("sub outside a dead key")
                sub = dict(parse_condition(words[1:]), pairs=[])
                deads[-1]["subs"].append(sub)
                target = sub["pairs"]
            else:
                if target is None:
                    raise SourceError("pairs outside a rule")
                if len(words) % 2:
                    raise SourceError("pairs come as code and character")
                for i in range(0, len(words), 2):
                    target.append((parse_code(words[i]), parse_char(words[i + 1])))
        except (SourceError, ValueError) as e:
            raise SourceError("line %d: %s" % (number, e)) from None
    for rule in rules + [s for d in deads for s in d["subs"]]:
        if not rule["pairs"]:
            raise SourceError("a rule without pairs")
    return rules, deads


def build(rules, deads):
    subs = [s for d in deads for s in d["subs"]]
    dead_at = 64
    subs_at = dead_at + 28 * len(deads)
    rules_at = subs_at + 20 * len(subs)
    pairs_at = rules_at + 20 * len(rules)

    pair_bytes = bytearray()

    def rule_entry(rule):
        offset = pairs_at + len(pair_bytes)
        for code, char in rule["pairs"]:
            pair_bytes.extend((code, char))
        return struct.pack("<IIIII", rule["mask"], rule["exclude"], rule["parity"],
                           len(rule["pairs"]), offset)

    dead_bytes = bytearray()
    next_sub = subs_at
    for dead in deads:
        count = len(dead["subs"])
        dead_bytes += struct.pack("<IIIIIIBBH", dead["mask"], dead["exclude"], dead["parity"],
                                  count, next_sub if count else 0, 0, dead["char"],
                                  dead["code"], 0)
        next_sub += 20 * count
    sub_bytes = b"".join(rule_entry(s) for s in subs)
    rule_bytes = b"".join(rule_entry(r) for r in rules)

    body = bytes(dead_bytes) + sub_bytes + rule_bytes + bytes(pair_bytes)
    header = struct.pack("<4sIIiIiIiI", b"KMAP", len(body), 64,
                         len(deads), dead_at if deads else 0,
                         len(subs), subs_at if subs else 0,
                         len(rules), rules_at if rules else 0)
    header += bytes(64 - len(header))
    return header + body


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        try:
            rules, deads = parse(f.read().splitlines())
        except SourceError as e:
            sys.stderr.write("%s: %s\n" % (argv[1], e))
            return 1
    with open(argv[2], "wb") as f:
        f.write(build(rules, deads))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
