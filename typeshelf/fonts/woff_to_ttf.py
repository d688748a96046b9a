#!/usr/bin/env python3
"""Rebuilds the TrueType file that a WOFF (version 1) file wraps.

WOFF keeps the sfnt tables, each zlib-compressed when that made it smaller.
This unpacks them, writes them back in an sfnt with a fresh table directory
and recomputes the checksums, then prints the font's family name (name id 1)
so the result can be checked.

    woff_to_ttf.py michroma-latin-400-normal.woff Michroma-Regular.ttf
"""
import struct
import sys
import zlib


def checksum(data: bytes) -> int:
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def read_woff_tables(woff: bytes) -> tuple[int, dict[bytes, bytes]]:
    if len(woff) < 44 or woff[:4] != b"wOFF":
        raise ValueError("not a WOFF file")
    flavor, length, num_tables = struct.unpack(">IIH", woff[4:14])
    if length != len(woff):
        raise ValueError("WOFF length field does not match the file")
    tables = {}
    for i in range(num_tables):
        entry = woff[44 + 20 * i:64 + 20 * i]
        if len(entry) != 20:
            raise ValueError("truncated table directory")
        tag, offset, comp_length, orig_length, _ = struct.unpack(">4sIIII", entry)
        if offset + comp_length > len(woff):
            raise ValueError(f"table {tag!r} runs past the end of the file")
        data = woff[offset:offset + comp_length]
        if comp_length < orig_length:
            data = zlib.decompress(data)
        if len(data) != orig_length:
            raise ValueError(f"table {tag!r} has the wrong length")
        tables[tag] = data
    return flavor, tables


def build_sfnt(flavor: int, tables: dict[bytes, bytes]) -> bytes:
    tags = sorted(tables)
    n = len(tags)
    power = 1
    while power * 2 <= n:
        power *= 2
    search_range = power * 16
    header = struct.pack(">IHHHH", flavor, n, search_range, power.bit_length() - 1,
                         n * 16 - search_range)
    if b"head" in tables:  # checkSumAdjustment is recomputed over the whole file
        head = bytearray(tables[b"head"])
        head[8:12] = b"\0\0\0\0"
        tables[b"head"] = bytes(head)
    offset = 12 + 16 * n
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    font = bytearray(header + directory + body)
    if b"head" in tables:
        head_offset = 12 + 16 * n + sum(len(tables[t]) + (-len(tables[t]) % 4)
                                        for t in tags[:tags.index(b"head")])
        adjustment = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
        font[head_offset + 8:head_offset + 12] = struct.pack(">I", adjustment)
    return bytes(font)


def family_names(name_table: bytes) -> list[str]:
    _, count, strings = struct.unpack(">HHH", name_table[:6])
    names = []
    for i in range(count):
        platform, _, _, name_id, length, offset = struct.unpack(
            ">HHHHHH", name_table[6 + 12 * i:18 + 12 * i])
        if name_id != 1:
            continue
        raw = name_table[strings + offset:strings + offset + length]
        names.append(raw.decode("utf-16-be" if platform in (0, 3) else "latin-1"))
    return names


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        flavor, tables = read_woff_tables(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(build_sfnt(flavor, tables))
    print("family:", ", ".join(sorted(set(family_names(tables[b"name"])))))


if __name__ == "__main__":
    main()
