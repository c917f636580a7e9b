"""Writers of the older editions' media files, following the layouts of
plat/ext/morlet/README.md, from an edition-7 media file."""
import struct

CURSOR_PIC, CURSOR, AUDIO, FRAME = 0xF8, 0xF9, 0xFE, 0xFF
DELIMITER = b"\x00\x00\xff\xff\xff"


def edition7_records(data):
    """(header fields, [(tag, time, whole record bytes, is key)]) of an
    edition-7 file."""
    (magic, edition, bpp, width, height, duration, end, count, _codec, _rate, _cw, _ch) = \
        struct.unpack_from("<4sHHHHIIi4sHHH", data, 0)
    assert magic == b"QV7M" and edition == 7
    keys = {struct.unpack_from("<IIHH", data, end + 12 * i)[1] for i in range(count)}
    records, at = [], 34
    while data[at] != 0x00:
        tag, length, time_ms = struct.unpack_from("<BIi", data, at)
        records.append((tag, time_ms, data[at:at + length], at in keys))
        at += length
    return (bpp, width, height, duration), records


def edition6_from_7(data):
    """The same recording in edition 6: no cursor pictures, a 24-byte
    header and 8-byte index entries (time, offset)."""
    (bpp, width, height, duration), records = edition7_records(data)
    body, index = b"", []
    for tag, time_ms, rec, key in records:
        if tag == CURSOR_PIC:
            continue
        if key:
            index.append(struct.pack("<II", time_ms, 24 + len(body)))
        body += rec
    body += DELIMITER
    header = struct.pack("<4sHHHHIIi", b"QV6M", 6, bpp, width, height, duration, 24 + len(body), len(index))
    return header + body + b"".join(index)
