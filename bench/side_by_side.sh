#!/usr/bin/env bash
# Two builds of citra run in turn on the same commands (the order swapped
# every round), the input files read into the page cache before each run:
# medians of wall time, and the new / old ratio. The pictures: a photo-like
# 4000 x 4000 RGB pair (smooth shapes and fine noise), as PNG and as 24-bit
# BMP, the second with the green LSB of every sixth pixel flipped.
# Usage: OLD=/path/to/older/citra bash bench/side_by_side.sh [BUILD_DIR] [RUNS]   (build, 11)
set -euo pipefail
cd "$(dirname "$0")/.."
new=$(realpath "${1:-build}/cli/citra")
runs=${2:-11}
old=$(realpath "${OLD:?OLD=/path/to/an/older/citra}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/citra-side-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

/usr/bin/python3 - <<'PY'
import numpy as np
from PIL import Image
n = 4000
r = np.random.default_rng(1)
y, x = np.mgrid[0:n, 0:n] / n
base = np.stack([np.sin(6 * x + 2 * y), np.cos(5 * y - 3 * x), np.sin(9 * x * y)], axis=2)
a = (base * 90 + 128 + r.normal(0, 6, (n, n, 3))).clip(0, 255).astype(np.uint8)
b = a.copy()
b[::3, ::2, 1] ^= 1
for name, img in (("a", a), ("b", b)):
    Image.fromarray(img).save(name + ".png")
    Image.fromarray(img).save(name + ".bmp")
PY

/usr/bin/python3 - "$old" "$new" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
old, new, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cases = [
    ("diff --mode heat, PNG pair", "diff a.png b.png -o o.png --mode heat"),
    ("diff --mode heat, BMP pair (banded)", "diff a.bmp b.bmp -o o.png --mode heat"),
    ("compare, BMP pair", "compare a.bmp b.bmp"),
    ("--ssim compare, BMP pair", "--ssim compare a.bmp b.bmp"),
    ("measure, PNG pair", "measure a.png b.png"),
    ("histogram of both, --plot PNG", "histogram a.png b.png --plot h.png"),
    ("info, PNG", "info a.png"),
]
print("| command | old | new | new / old |")
print("|---|---|---|---|")
for name, args in cases:
    argv = args.split()
    times = {old: [], new: []}
    for i in range(runs):
        for exe in ((old, new) if i % 2 == 0 else (new, old)):
            for f in argv:
                if os.path.isfile(f):
                    with open(f, "rb") as warm:
                        warm.read()
            start = time.perf_counter()
            subprocess.run([exe] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            times[exe].append(time.perf_counter() - start)
    o, n = statistics.median(times[old]), statistics.median(times[new])
    print(f"| {name} | {o:.4f} s | {n:.4f} s | {n / o:.3f} |")
PY
