#!/usr/bin/env python3
"""Writes a synthesised drum loop (kick, snare, hats; 120 BPM, two bars) as a 16-bit stereo WAV.

A second source besides quorvel-render's built-in phrase for judging presets by ear: sharp
transients and noise show what grains, sync and saturation do to rhythm. Nothing is downloaded.
Usage: make-drum-loop.py OUT.wav [--rate 48000] [--bars 2]
"""
import argparse
import math
import random
import struct
import wave

TEMPO = 120.0
PEAK = 0.5  # -6 dBFS, like the built-in phrase, so the effect keeps headroom


def kick(rate):
    n = int(0.35 * rate)
    phase, out = 0.0, []
    for i in range(n):
        t = i / rate
        freq = 45.0 + 110.0 * math.exp(-t * 30.0)  # pitch sweep down
        phase += 2.0 * math.pi * freq / rate
        out.append(math.sin(phase) * math.exp(-t * 9.0))
    return out


def snare(rate, rnd):
    n = int(0.22 * rate)
    out = []
    for i in range(n):
        t = i / rate
        body = 0.5 * math.sin(2.0 * math.pi * 190.0 * t) * math.exp(-t * 25.0)
        noise = (rnd.random() * 2.0 - 1.0) * math.exp(-t * 16.0)
        out.append(0.8 * (body + 0.7 * noise))
    return out


def hat(rate, rnd, length):
    n = int(length * rate)
    out, last = [], 0.0
    for i in range(n):
        t = i / rate
        white = rnd.random() * 2.0 - 1.0
        out.append(0.35 * (white - last) * math.exp(-t * 60.0 / length * 0.05))  # first difference: bright
        last = white
    return out


def mix_in(track, start, voice, pan):
    left, right = math.cos((pan + 1.0) * math.pi / 4.0), math.sin((pan + 1.0) * math.pi / 4.0)
    for i, s in enumerate(voice):
        if start + i >= len(track):
            break
        track[start + i][0] += left * s
        track[start + i][1] += right * s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--bars", type=int, default=2)
    args = parser.parse_args()

    rnd = random.Random(7)  # the same loop every time
    rate = args.rate
    step = int(rate * 60.0 / TEMPO / 4.0)  # a sixteenth
    track = [[0.0, 0.0] for _ in range(step * 16 * args.bars)]

    for bar in range(args.bars):
        base = bar * 16 * step
        for s in (0, 6, 8, 11 if bar % 2 else 10):
            mix_in(track, base + s * step, kick(rate), 0.0)
        for s in (4, 12):
            mix_in(track, base + s * step, snare(rate, rnd), 0.1)
        for s in range(0, 16, 2):
            mix_in(track, base + s * step, hat(rate, rnd, 0.12 if s == 14 else 0.04), -0.4)

    peak = max(max(abs(l), abs(r)) for l, r in track) or 1.0
    with wave.open(args.output, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        frames = bytearray()
        for l, r in track:
            frames += struct.pack("<hh", int(l / peak * PEAK * 32767), int(r / peak * PEAK * 32767))
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
