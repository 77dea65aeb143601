#!/usr/bin/env python3
"""Generates src/url/unicode_tables.cpp from the Unicode Character Database and the IDNA mapping table.

Usage: tools/idna/gen_tables.py <unicode-data-dir> <output.cpp>

<unicode-data-dir> holds idna/IdnaMappingTable.txt, ucd/UnicodeData.txt, ucd/DerivedNormalizationProps.txt,
ucd/extracted/DerivedBidiClass.txt and ucd/extracted/DerivedJoiningType.txt (Unicode 17.0.0 at the time of
writing). Only the standard library is used so the tables can be regenerated anywhere.

Every table is a list of ranges. Range tables covering the whole code space store only the first code
point of each run; a lookup finds the last run starting at or before the code point.
"""
import os
import re
import sys

IDNA_VALID, IDNA_IGNORED, IDNA_DISALLOWED, IDNA_MAPPED, IDNA_DELTA = range(5)

BIDI_CLASSES = ["L", "R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM", "OTHER"]
BIDI_LONG = {
    "Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL", "Arabic_Number": "AN",
    "European_Number": "EN", "European_Separator": "ES", "Common_Separator": "CS",
    "European_Terminator": "ET", "Other_Neutral": "ON", "Boundary_Neutral": "BN",
    "Nonspacing_Mark": "NSM",
}
JOINING = {"U": 0, "L": 1, "R": 2, "D": 3, "T": 4, "C": 5}
MAX_CP = 0x10FFFF


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def parse_range(text):
    if ".." in text:
        a, b = text.split("..")
        return int(a, 16), int(b, 16)
    return int(text, 16), int(text, 16)


def version_of(path):
    with open(path, encoding="utf-8") as f:
        head = f.read(2000)
    m = re.search(r"Date: ([0-9-]+)", head)
    return f"(dated {m.group(1)})" if m else ""


def idna_table(path):
    """Returns (runs, pool): runs are (first, status, data) covering 0..10FFFF."""
    entries = []  # (first, last, status, mapping tuple)
    for fields in data_lines(path):
        first, last = parse_range(fields[0])
        status = fields[1]
        mapping = tuple(int(x, 16) for x in fields[2].split()) if len(fields) > 2 and fields[2] else ()
        if status in ("valid", "deviation"):
            # Only nontransitional processing is done, where a deviation is kept as it is.
            entries.append((first, last, IDNA_VALID, ()))
        elif status == "ignored":
            entries.append((first, last, IDNA_IGNORED, ()))
        elif status == "disallowed":
            entries.append((first, last, IDNA_DISALLOWED, ()))
        elif status == "mapped":
            entries.append((first, last, IDNA_MAPPED, mapping))
        else:
            raise SystemExit(f"unknown IDNA status {status!r}")
    entries.sort()
    expect = 0
    for first, last, _, _ in entries:
        if first != expect:
            raise SystemExit(f"IDNA table has a gap at {expect:04X}")
        expect = last + 1
    if expect != MAX_CP + 1:
        raise SystemExit("IDNA table does not reach U+10FFFF")

    # Single code points mapped to a single code point at the same distance (A-Z, full-width forms,
    # mathematical alphanumerics) collapse into one "delta" run.
    runs = []  # [first, last, status, mapping or delta]
    for first, last, status, mapping in entries:
        if status == IDNA_MAPPED and first == last and len(mapping) == 1:
            delta = mapping[0] - first
            if runs and runs[-1][2] == IDNA_DELTA and runs[-1][3] == delta and runs[-1][1] + 1 == first:
                runs[-1][1] = last
            else:
                runs.append([first, last, IDNA_DELTA, delta])
            continue
        if runs and status != IDNA_MAPPED and runs[-1][2] == status and runs[-1][1] + 1 == first:
            runs[-1][1] = last
            continue
        runs.append([first, last, status, mapping])

    pool = []
    pool_index = {}
    out = []
    for first, _last, status, extra in runs:
        if status == IDNA_MAPPED:
            key = tuple(extra)
            if key not in pool_index:
                pool_index[key] = len(pool)
                pool.extend(key)
            offset = pool_index[key]
            if len(key) >= 32 or offset >= (1 << 26):
                raise SystemExit("mapping too long for the packed form")
            out.append((first, status, (offset << 5) | len(key)))
        elif status == IDNA_DELTA:
            out.append((first, status, extra))
        else:
            out.append((first, status, 0))
    return out, pool


def unicode_data(path):
    """Yields (cp, fields) for every code point range in UnicodeData.txt."""
    pending = None
    for fields in data_lines(path):
        cp = int(fields[0], 16)
        name = fields[1]
        if name.endswith(", First>"):
            pending = cp
            continue
        if name.endswith(", Last>"):
            for c in range(pending, cp + 1):
                yield c, fields
            pending = None
            continue
        yield cp, fields


def collapse(values, default):
    """values: dict cp -> value. Returns [(first, value)] runs covering 0..10FFFF."""
    runs = []
    prev = object()
    keys = sorted(values)
    # Walk only the interesting points: each key and the code point after it.
    points = sorted(set([0] + keys + [k + 1 for k in keys if k < MAX_CP]))
    for cp in points:
        v = values.get(cp, default)
        if v != prev:
            runs.append((cp, v))
            prev = v
    return runs


def nonzero_ranges(values):
    """values: dict cp -> nonzero value. Returns [(first, last, value)]."""
    out = []
    for cp in sorted(values):
        v = values[cp]
        if out and out[-1][1] + 1 == cp and out[-1][2] == v:
            out[-1][1] = cp
        else:
            out.append([cp, cp, v])
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    root, output = sys.argv[1], sys.argv[2]
    idna_path = os.path.join(root, "idna", "IdnaMappingTable.txt")
    ud_path = os.path.join(root, "ucd", "UnicodeData.txt")
    dnp_path = os.path.join(root, "ucd", "DerivedNormalizationProps.txt")
    bidi_path = os.path.join(root, "ucd", "extracted", "DerivedBidiClass.txt")
    jt_path = os.path.join(root, "ucd", "extracted", "DerivedJoiningType.txt")

    idna_runs, idna_pool = idna_table(idna_path)

    ccc = {}
    marks = {}
    decomp = {}
    for cp, fields in unicode_data(ud_path):
        if fields[3] != "0":
            ccc[cp] = int(fields[3])
        if fields[2] in ("Mn", "Mc", "Me"):
            marks[cp] = 1
        d = fields[5]
        if d and not d.startswith("<"):
            parts = [int(x, 16) for x in d.split()]
            if len(parts) > 2:
                raise SystemExit(f"canonical decomposition of {cp:04X} is longer than two")
            decomp[cp] = (parts[0], parts[1] if len(parts) == 2 else 0)

    full_exclusion = set()
    for fields in data_lines(dnp_path):
        if fields[1] == "Full_Composition_Exclusion":
            a, b = parse_range(fields[0])
            full_exclusion.update(range(a, b + 1))
    compose = sorted((d[0], d[1], cp) for cp, d in decomp.items() if d[1] and cp not in full_exclusion)

    bidi = {}
    with open(bidi_path, encoding="utf-8") as f:
        for raw in f:
            m = re.match(r"#\s*@missing:\s*([0-9A-F.]+)\s*;\s*(\w+)", raw)
            if m:
                a, b = parse_range(m.group(1))
                cls = BIDI_LONG.get(m.group(2), "OTHER")
                if (a, b) != (0, MAX_CP):  # the global default (L) is the table default
                    for c in range(a, b + 1):
                        bidi[c] = cls
    for fields in data_lines(bidi_path):
        a, b = parse_range(fields[0])
        cls = fields[1] if fields[1] in BIDI_CLASSES else "OTHER"
        for c in range(a, b + 1):
            bidi[c] = cls
    bidi_runs = collapse({k: BIDI_CLASSES.index(v) for k, v in bidi.items()}, BIDI_CLASSES.index("L"))

    joining = {}
    for fields in data_lines(jt_path):
        a, b = parse_range(fields[0])
        for c in range(a, b + 1):
            joining[c] = JOINING[fields[1]]
    joining_ranges = nonzero_ranges(joining)
    ccc_ranges = nonzero_ranges(ccc)
    mark_ranges = nonzero_ranges(marks)

    versions = {os.path.basename(p): version_of(p) for p in (idna_path, ud_path, dnp_path, bidi_path, jt_path)}

    o = []
    w = o.append
    w("// Generated by tools/idna/gen_tables.py -- do not edit by hand.")
    w("//")
    w("// Derived from the Unicode Character Database and the IDNA mapping table (UTS #46), Unicode 17.0.0,")
    w("// https://www.unicode.org/Public/17.0.0/ (source files:")
    for name, ver in versions.items():
        w(f"//   {name} {ver}".rstrip())
    w("// ). Copyright (c) 1991-2025 Unicode, Inc. Distributed under the Unicode License v3; see")
    w("// src/url/LICENSE-Unicode-3.0.txt.")
    w("// clang-format off")
    w('#include "url/unicode_tables.hpp"')
    w("")
    w("namespace vantrel::url::tables {")
    w("")

    def emit(decl, rows, per_line):
        w(decl + " = {")
        for i in range(0, len(rows), per_line):
            w("  " + " ".join(rows[i:i + per_line]))
        w("};")
        w(f"const std::size_t {decl.split('[')[0].split()[-1]}_size = {len(rows)};")
        w("")

    emit("const IdnaRun idna_runs[]",
         [f"{{0x{f:X}, {s}, {d}}}," for f, s, d in idna_runs], 4)
    emit("const char32_t idna_mapping_pool[]", [f"0x{c:X}," for c in idna_pool], 10)
    emit("const ValueRun bidi_runs[]", [f"{{0x{f:X}, {v}}}," for f, v in bidi_runs], 6)
    emit("const ValueRange joining_ranges[]", [f"{{0x{a:X}, {v}, 0x{b:X}}}," for a, b, v in joining_ranges], 4)
    emit("const ValueRange ccc_ranges[]", [f"{{0x{a:X}, {v}, 0x{b:X}}}," for a, b, v in ccc_ranges], 4)
    emit("const ValueRange mark_ranges[]", [f"{{0x{a:X}, {v}, 0x{b:X}}}," for a, b, v in mark_ranges], 4)
    emit("const Decomposition decompositions[]",
         [f"{{0x{cp:X}, 0x{a:X}, 0x{b:X}}}," for cp, (a, b) in sorted(decomp.items())], 3)
    emit("const Composition compositions[]", [f"{{0x{a:X}, 0x{b:X}, 0x{c:X}}}," for a, b, c in compose], 3)
    w("}  // namespace vantrel::url::tables")
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(o) + "\n")


if __name__ == "__main__":
    main()
