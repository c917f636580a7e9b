"""Writers of the older editions' media files, following the layouts of
ext/morlet/README.md, from an edition-7 media file."""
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


def edition5_recording(width=64, height=48, keys=3, ms_per_key=2048):
    """A small edition-5 media file: a whole-picture zlib key FRAME every
    ms_per_key (a colour per key), a smaller FRAME between and a CURSOR
    record every 64 ms; returns (bytes, [key times])."""
    import zlib
    body, times = b"", []

    def record(tag, time_ms, payload):
        return struct.pack("<BHI", tag, len(payload), time_ms) + payload

    for k in range(keys):
        t0 = k * ms_per_key
        times.append(t0)
        pixel = bytes([40 + 60 * k, 200 - 50 * k, 90])
        block = struct.pack("<BBBBHHHH", 24, 0, 0, 1, 0, 0, width - 1, height - 1)
        body += record(FRAME, t0, block + zlib.compress(pixel * (width * height)))
        for t in range(t0, t0 + ms_per_key, 64):
            if t == t0 + 512:
                small = struct.pack("<BBBBHHHH", 24, 0, 0, 0, 8, 8, 23, 23)
                body += record(FRAME, t, small + zlib.compress(b"\xff\xff\xff" * 256))
            body += record(CURSOR, t, struct.pack("<hh", (t // 64) % width, 10))
    header = struct.pack("<4sHHHHI", b"QV5M", 5, width, height, 24, keys * ms_per_key)
    return header + body + DELIMITER, times


def edition5_project(items, duration):
    """An edition-5 project file: the tree directly under the root."""
    index = "".join(f"<item><title>{t}</title><pos>{p}</pos><recdate>2008/5/4</recdate></item>" for t, p in items)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<zqproject ver="5.1.2"><abstract><title>Old lesson</title>'
            "<author>Ann</author><manager/><company/><category/><keywords/><comments/></abstract>"
            '<configure><template>gone</template><photo size="160x120">photo.gif</photo><sound volume="3"/>'
            "<profile><audio><samplerate>22050</samplerate></audio><video><bitrate>500</bitrate>"
            "<size>640x480</size><preview>0</preview></video></profile></configure>"
            f'<index duration="{duration}">{index}</index></zqproject>')
