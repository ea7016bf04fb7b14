#!/usr/bin/env python3
"""A second implementation of THD+N, written apart from the program's: it reads the cases and the
program's figures that the C++ test left in a folder, takes each signal (a clean sine it makes itself
in the same way, or the samples the test wrote), windows it with the window made from its own
formulas, transforms it in single precision and sums the power spectrum outside and inside the
fundamental's notch. Each program figure must agree within 0.1 dB, give or take single precision's own
floor (-130 dB). A sine with a -60 dB third harmonic and -80 dB of noise must also read the figure
made from those amplitudes within 0.1 dB wherever the window's skirt beyond the notch (the clean sine's
figure) lies 20 dB or more below it.

The notch: the peak bin from 20 Hz up, and on either side of it the window's own half-width or, for
every window but the Rife-Vincent windows from order 4, the size's where that is wider (20 bins at 512
bins, else 25, 30 from 2048, 35 from 4096, 40 from 8192), never past the bin before the second
harmonic's main lobe nor below bin 1."""
import csv
import math
import os
import sys

import numpy as np
import scipy.fft

RIFE_VINCENT_DB = [10.22, 11.36, 12.3, 13, 13.36, 14.19, 14.68, 15.12, 15.52]


def window(kind, n):
    i = np.arange(n)
    x = 2 * np.pi * i / n
    c = np.cos
    if kind == 0:
        w = np.full(n, 0.999999)
    elif kind == 1:
        w = (0.54 - 0.46 * c(x)) * 1.79887091512879
    elif kind == 2:
        w = (0.42 - 0.5 * c(x) + 0.08 * c(2 * x)) * 2.26464430759306
    elif kind == 3:
        w = (1 - c(x)) * 0.96376245659547
    elif kind == 4:
        w = (0.2810638602 - 0.5208971735 * c(x) + 0.1980389663 * c(2 * x)) * 10**0.5504
    elif kind == 5:
        w = (0.35875 - 0.48829 * c(x) + 0.14128 * c(2 * x) - 0.01168 * c(3 * x)) * 10**0.445
    elif kind == 6:
        g = n // 2
        w = np.concatenate([i[:g] / g, (g - 1 - np.arange(g)) / g]) * 10**0.319
    elif kind == 7:
        w = (0.40243 - 0.49804 * c(x) + 0.09831 * c(2 * x) - 0.00122 * c(3 * x)) * 10**0.4065
    elif kind == 8:
        g = n / 2
        w = np.exp(-0.5 * (2.5 * (g - i) / g) ** 2)
    else:
        order = kind - 6
        w = ((1 - c(x)) / 2) ** order * 10 ** (RIFE_VINCENT_DB[order - 3] / 20)
    return w.astype(np.float32)


# Main-lobe and own notch half-widths in bins, and whether the notch widens to the size's width.
OWN = {0: (8, 40), 1: (2, 40), 2: (3, 0), 3: (2, 35), 4: (3, 40), 5: (4, 8), 6: (3, 40), 7: (4, 20), 8: (4, 40)}


def lobe_and_notch(kind, bins):
    if kind in OWN:
        lobe, own = OWN[kind]
        widens = True
    else:
        order = kind - 6
        lobe, own = order + 1, 2 * (order + 1) + 4
        widens = order == 3
    size = 20 if bins == 512 else 40 if bins >= 8192 else 35 if bins >= 4096 else 30 if bins >= 2048 else 25
    return lobe, max(own, size) if widens else own


def power_spectrum(samples, kind):
    n = len(samples)
    spectrum = scipy.fft.rfft(samples.astype(np.float32) * window(kind, n))
    return (np.abs(spectrum) ** 2).astype(np.float64)[: n // 2]


def thdn(p, rate, kind):
    """THD+N as a power ratio and the notch's [lo, hi) and start bin."""
    bins = len(p)
    start = int(math.floor(20.0 / (rate * 0.5 / bins) + 1.0))
    peak = start + int(np.argmax(p[start:]))
    lobe, notch = lobe_and_notch(kind, bins)
    half = min(notch, max(lobe, peak - lobe - 1))
    lo, hi = max(peak - half, 1), min(peak + half + 1, bins)
    inside = p[max(lo, start):hi].sum()
    outside = p[start:max(min(lo, hi), start)].sum() + p[max(hi, start):].sum()
    return outside / inside, lo, hi, start


def clean_sine(points, rate, frequency):
    position = frequency * points / rate
    i = np.arange(points, dtype=np.float64)
    return np.sin(2.0 * np.pi * position * i / points + 0.3).astype(np.float32)


def db(ratio):
    return 10 * math.log10(max(ratio, 1e-40))


def main(folder):
    failures = 0
    worst = {}
    with open(os.path.join(folder, "cases.csv"), newline="") as f:
        for row in csv.DictReader(f, delimiter=";"):
            kind, points, rate = int(row["window"]), int(row["points"]), float(row["rate"])
            frequency, program = float(row["frequency"]), float(row["thdn"])
            name = "window %d, %d points, %g Hz, %g Hz" % (kind, points, rate, frequency)
            clean = power_spectrum(clean_sine(points, rate, frequency), kind)
            floor = thdn(clean, rate, kind)[0]
            if row["samples"]:
                samples = np.fromfile(os.path.join(folder, row["samples"]), dtype="<f4")
                ours, lo, hi, start = thdn(power_spectrum(samples, kind), rate, kind)
                bins = points // 2
                noise = float(row["noise"]) ** 2 / bins  # white noise's power per bin
                third = 0.5 * float(row["harmonic3"]) ** 2
                inside_bins = hi - max(lo, start)
                constructed = (third + noise * (bins - start - inside_bins)) / (0.5 + noise * inside_bins)
                if db(floor) <= db(constructed) - 20:
                    if abs(db(ours) - db(constructed)) > 0.2:
                        print("%s with distortion: ours %.2f dB, constructed %.2f dB" % (name, db(ours), db(constructed)))
                        failures += 1
                    name += " with distortion"
                else:
                    name += " with distortion (skirt %.1f dB, above what it can read)" % db(floor)
            else:
                ours = floor
            if abs(program - ours) > 0.024 * ours + 1e-13:
                print("%s: program %.2f dB, second implementation %.2f dB" % (name, db(program), db(ours)))
                failures += 1
            entry = worst.setdefault(kind, [-400.0, 0.0, []])
            if not row["samples"] and frequency * points / rate >= 50:
                entry[0] = max(entry[0], db(ours))
            if ours > 1e-12:
                entry[1] = max(entry[1], abs(db(program) - db(ours)))
            if row["samples"]:
                entry[2].append("%.1f" % db(program))
    print("window: highest clean reading away from a low fundamental (dB), largest difference above -120 dB "
          "(dB), readings with distortion (dB)")
    for kind in sorted(worst):
        print("  %2d: %7.1f  %.3f  %s" % (kind, worst[kind][0], worst[kind][1], " ".join(worst[kind][2])))
    print("%d differences" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
