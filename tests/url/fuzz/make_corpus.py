#!/usr/bin/env python3
"""Writes each input of the WPT URL data as one file of a libFuzzer seed corpus.

Usage: make_corpus.py <tests/data/url> <output-dir>
Lone surrogates are written as their (ill-formed) UTF-8 bytes, which makes good malformed seeds.
"""
import json
import os
import sys

src, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
count = 0
for name in ("urltestdata.json", "toascii.json", "IdnaTestV2.json"):
    with open(os.path.join(src, name), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        if not isinstance(entry, dict):
            continue
        for key in ("input", "base"):
            value = entry.get(key)
            if isinstance(value, str):
                with open(os.path.join(out, f"seed{count:05d}"), "wb") as seed:
                    seed.write(value.encode("utf-8", "surrogatepass"))
                count += 1
