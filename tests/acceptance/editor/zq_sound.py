"""The sound of a media file as the system's libopus hears it: the AUDIO
records (tag 0xFE, core/format/media_format.h) each carry one packet of our
framing (ext/zqAudio/opus_packet.h: a version and frame-size byte, a
frame count, the frame lengths, then custom-mode Opus frames of one
2048-sample block at 32000 Hz mono), decoded here with libopus's own custom
decoder through ctypes; none of the suite's code takes part."""
import ctypes
import math
import struct

RATE = 32000
BLOCK = 2048

_opus = ctypes.CDLL("libopus.so.0")
_opus.opus_custom_mode_create.restype = ctypes.c_void_p
_opus.opus_custom_mode_create.argtypes = [ctypes.c_int32, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
_opus.opus_custom_decoder_create.restype = ctypes.c_void_p
_opus.opus_custom_decoder_create.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
_opus.opus_custom_decode.restype = ctypes.c_int
_opus.opus_custom_decode.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int16), ctypes.c_int]
_opus.opus_custom_decoder_destroy.argtypes = [ctypes.c_void_p]


def records(path, tag):
    """(time, payload) of every record with the tag, in file order."""
    with open(path, "rb") as f:
        b = f.read()
    end = struct.unpack_from("<Q", b, 12)[0] - 5
    pos, out = 4096, []
    while pos + 9 <= end:
        t, length, ms = struct.unpack_from("<BII", b, pos)
        if length < 9 or pos + length > end:
            raise AssertionError(f"a broken record at {pos} of {path}")
        if t == tag:
            out.append((ms, b[pos + 9:pos + length]))
        pos += length
    return out


def _frames(packet):
    version, shift = packet[0] >> 4, packet[0] & 0x0F
    if version != 1:
        raise AssertionError(f"an audio packet of framing version {version}")
    size, count = 128 << shift, packet[1]
    if size * count != BLOCK:
        raise AssertionError(f"an audio packet of {count} frames of {size}")
    p, lengths = 2, []
    for _ in range(count):
        if packet[p] < 255:
            lengths.append(packet[p])
            p += 1
        else:
            lengths.append(struct.unpack_from("<H", packet, p + 1)[0])
            p += 3
    out = []
    for n in lengths:
        out.append(packet[p:p + n])
        p += n
    return size, out


class _Decoders:
    def __init__(self):
        self.by_size = {}

    def get(self, size):
        if size not in self.by_size:
            err = ctypes.c_int(0)
            mode = _opus.opus_custom_mode_create(RATE, size, ctypes.byref(err))
            if not mode:
                raise AssertionError(f"libopus has no custom mode of {size} samples ({err.value})")
            dec = _opus.opus_custom_decoder_create(mode, 1, ctypes.byref(err))
            if not dec:
                raise AssertionError(f"no libopus decoder ({err.value})")
            self.by_size[size] = dec
        return self.by_size[size]

    def close(self):
        for d in self.by_size.values():
            _opus.opus_custom_decoder_destroy(d)


def samples(path):
    """(time of each block, its 2048 decoded samples) of the media's sound."""
    decs = _Decoders()
    out = []
    try:
        for ms, packet in records(path, 0xFE):
            size, frames = _frames(packet)
            dec = decs.get(size)
            block = []
            for fr in frames:
                pcm = (ctypes.c_int16 * size)()
                n = _opus.opus_custom_decode(dec, bytes(fr), len(fr), pcm, size)
                if n != size:
                    raise AssertionError(f"libopus decoded {n} of {size} samples at {ms} ms")
                block.extend(pcm)
            out.append((ms, block))
    finally:
        decs.close()
    return out


def rms(blocks, start_ms=0, end_ms=None):
    """The RMS of the samples of the blocks from start_ms up to end_ms."""
    acc, n = 0.0, 0
    for ms, block in blocks:
        if ms < start_ms or (end_ms is not None and ms >= end_ms):
            continue
        acc += sum(v * v for v in block)
        n += len(block)
    return math.sqrt(acc / n) if n else 0.0
