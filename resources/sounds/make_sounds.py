#!/usr/bin/env python3
"""Makes the alert sounds that ship with Quorvane.

Each alert kind has its own short tune so that the user can tell them apart
without looking: a rising chord for a win, a falling one for a loss, a
two-tone warning for being outbid, bells for price changes and beeps for
auctions ending soon. The files are 16-bit mono PCM WAV at 22050 Hz.

    make_sounds.py [FOLDER]           writes the files into FOLDER (default: beside this script)
    make_sounds.py --check [FOLDER]   exits 1 when a file there differs from what the script makes

The output depends only on this script: running it again gives the same bytes.
"""
import io
import math
import os
import struct
import sys
import wave

RATE = 22050
PEAK = 0.6 * 32767

# Equal-tempered pitches (Hz).
C4, E4B, G4 = 261.63, 311.13, 392.00
C5, E5, G5, A5 = 523.25, 659.26, 783.99, 880.00
C6, E6 = 1046.50, 1318.51


def tone(freq, seconds, decay=0.0, overtone=0.25):
    """A note with a soft start and end; decay > 0 lets it ring out like a bell."""
    n = int(RATE * seconds)
    edge = int(RATE * 0.005)
    out = []
    for i in range(n):
        t = i / RATE
        v = math.sin(2 * math.pi * freq * t) + overtone * math.sin(4 * math.pi * freq * t)
        v /= 1 + overtone
        if decay:
            v *= math.exp(-decay * t)
        if i < edge:
            v *= i / edge
        elif i > n - edge:
            v *= (n - i) / edge
        out.append(v)
    return out


def rest(seconds):
    return [0.0] * int(RATE * seconds)


def beeps(freq, count, on, off):
    out = []
    for k in range(count):
        out += tone(freq, on, overtone=0.1)
        if k + 1 < count:
            out += rest(off)
    return out


SOUNDS = {
    # Won: a rising major chord, held at the top.
    "Won.wav": tone(C5, 0.14) + tone(E5, 0.14) + tone(G5, 0.14) + tone(C6, 0.45, decay=4),
    # Lost: a falling minor chord.
    "Lost.wav": tone(G4, 0.22) + tone(E4B, 0.22) + tone(C4, 0.6, decay=3),
    # Outbid: a two-tone warning, three times.
    "OutBid.wav": (tone(A5, 0.12) + tone(E5, 0.12)) * 3,
    # A watched auction's price changed: one bell.
    "ChangedWatch.wav": tone(E6, 0.5, decay=7, overtone=0.4),
    # The price of an auction bid on changed: two bells, low then high.
    "ChangedBid.wav": tone(A5, 0.16, decay=7, overtone=0.4) + tone(E6, 0.45, decay=7, overtone=0.4),
    # A watched auction ends soon: three soft beeps.
    "EndSoonWatch.wav": beeps(1000.0, 3, 0.08, 0.12),
    # An auction bid on ends soon: four quick high beeps.
    "EndSoon.wav": beeps(1500.0, 4, 0.06, 0.06),
    # An auction without a bid ends soon: two low beeps.
    "EndSoonNoBid.wav": beeps(500.0, 2, 0.15, 0.1),
}


def wav_bytes(samples):
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * PEAK))) for s in samples)
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return buffer.getvalue()


def main(args):
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    if not check:
        os.makedirs(folder, exist_ok=True)
    differing = []
    for name, samples in SOUNDS.items():
        path = os.path.join(folder, name)
        data = wav_bytes(samples)
        if not check:
            with open(path, "wb") as f:
                f.write(data)
            continue
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            differing.append(name)
    if differing:
        print("not as make_sounds.py makes them: " + ", ".join(differing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
