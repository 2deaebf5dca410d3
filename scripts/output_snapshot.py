#!/usr/bin/env python3
"""Snapshot of every output byte of every citra command, and their comparison.

Called by scripts/output_snapshot.sh (which picks a Python with numpy and
Pillow):

  output_snapshot.py run CITRA_EXE OUT_DIR [STUDY_DIR]
  output_snapshot.py compare A_DIR B_DIR
  output_snapshot.py study DIR      (the study alone, and its sha256 list)

`run` makes the study once (fixed seeds: a second making gives the same bytes),
then runs every command of the tool on it and keeps, per run, under
OUT_DIR/<run>/: `command` (environment and arguments), `stdout`, `stderr`,
`status` (the exit code) and `files/...` (every file the run wrote: summaries,
plots, difference pictures, reports). `compare` lists the runs whose kept bytes
differ and exits 1 if any do.

What is normalised, and nothing else (each run's bytes are kept as written
otherwise):
  - a stdout that is the line `citra --version` prints (`citra --version`,
    `citra info --version`): replaced whole by `citra VERSION`;
  - in a report's HTML, the version the report embeds
    (<meta name="generator" content="..."> and <span id="version">...</span>)
    becomes `citra VERSION`, and its creation time
    (<time id="created" datetime="...">...</time>) becomes
    `YYYY-MM-DDTHH:MM:SSZ` in both places;
  - the name of the run's scratch folder (a fresh `.snapshot-scratch.XXXXXXXX`
    beside the study, where the runs write their files), wherever it appears
    in stdout, stderr or a written text file, becomes `SCRATCH`, and the
    absolute path of the study's parent folder followed by "/" (a message
    naming a file by its absolute path) `STUDY_PARENT/`.
Every command runs with STUDY_DIR's parent as working folder and relative
paths, with argv[0] "citra" and a fixed environment (PATH, TZ=UTC and LC_ALL=C,
or LANG=id_ID.UTF-8 for the runs of the Indonesian decimal comma), so no
absolute path or build location enters the outputs.
"""

import hashlib
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Bump when the study changes: a study made by another version is made anew.
STUDY_VERSION = "citra output snapshot study 1"
STAMP = ".study-made"
SNAPSHOT_MARK = ".output-snapshot"
RUN_TIMEOUT = 120


# ---------------------------------------------------------------------------
# Writers kept in this file so the bytes depend on no library's defaults
# (only zlib's level 9 for PNG; TIFF, JPEG and the palette BMP go through
# Pillow).

def png_bytes(a):
    """a: uint8 or uint16 array, HxW (grey), HxWx2 (grey+alpha), x3, x4."""
    import numpy as np
    a = np.asarray(a)
    if a.ndim == 2:
        a = a[:, :, None]
    h, w, c = a.shape
    colour = {1: 0, 2: 4, 3: 2, 4: 6}[c]
    depth = 16 if a.dtype == np.uint16 else 8
    data = a.astype(">u2").tobytes() if depth == 16 else a.astype(np.uint8).tobytes()
    row = w * c * depth // 8
    raw = b"".join(b"\0" + data[y * row:(y + 1) * row] for y in range(h))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_bytes(a, bits=24):
    """a: uint8 HxWx3 array; bits 24 (BGR) or 32 (BGRX, BI_RGB), bottom-up."""
    import numpy as np
    h, w, _ = a.shape
    bgr = a[::-1, :, ::-1]
    if bits == 32:
        px = np.concatenate([bgr, np.full((h, w, 1), 255, np.uint8)], axis=2)
        rows = px.tobytes()
    else:
        pad = (4 - (w * 3) % 4) % 4
        rows = b"".join(bgr[y].tobytes() + b"\0" * pad for y in range(h))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def pnm_bytes(a, maxval=255):
    import numpy as np
    a = np.asarray(a)
    magic = b"P5" if a.ndim == 2 else b"P6"
    data = a.astype(">u2").tobytes() if maxval > 255 else a.astype(np.uint8).tobytes()
    return b"%s\n%d %d\n%d\n" % (magic, a.shape[1], a.shape[0], maxval) + data


def pbm_bytes(bits):
    """bits: HxW array of 0/1 (1 black)."""
    import numpy as np
    h, w = bits.shape
    packed = np.packbits(bits.astype(np.uint8), axis=1)
    return b"P4\n%d %d\n" % (w, h) + packed.tobytes()


def pil_bytes(a, fmt, **opts):
    import io
    from PIL import Image
    buf = io.BytesIO()
    Image.fromarray(a).save(buf, format=fmt, **opts)
    return buf.getvalue()


# ---------------------------------------------------------------------------
# The study.

# The cover kinds, in turn: (name, extension).
KINDS = [
    ("bmp24", "bmp"), ("png_rgb", "png"), ("png_grey", "png"), ("png16_grey", "png"),
    ("png16_rgb", "png"), ("png_rgba", "png"), ("pgm", "pgm"), ("pgm16", "pgm"),
    ("ppm", "ppm"), ("tif_rgb", "tif"), ("tif_grey", "tiff"), ("jpg", "jpg"),
    ("bmp32", "bmp"), ("bmp8", "bmp"), ("pgm1023", "pgm"), ("png_grey_ga", "png"),
    ("bilevel", "png"), ("pbm", "pbm"), ("bmp24_upper", "BMP"), ("jpeg_grey", "jpeg"),
]
N_COVERS = 100
STEGO = ["lsb", "noise", "pm1"]


def picture(rng, h, w, c, peak):
    """A smooth picture with edges and texture, so every metric has work."""
    import numpy as np
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    out = []
    for ch in range(c):
        fx, fy, ph = rng.uniform(0.02, 0.3), rng.uniform(0.02, 0.3), rng.uniform(0, 6.3)
        v = 0.5 + 0.3 * np.sin(fx * x + ph) * np.cos(fy * y - ph)
        v += 0.15 * (x / max(w - 1, 1)) - 0.1 * (y / max(h - 1, 1))
        cx, cy, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(2, max(3, w / 3))
        v += np.where((x - cx) ** 2 + (y - cy) ** 2 < r * r, 0.2, 0.0)
        v += rng.normal(0, 0.03, (h, w))
        out.append(np.clip(np.rint(v * peak), 0, peak))
    a = np.stack(out, axis=2)
    return a[:, :, 0] if c == 1 else a


def lsb_replace(rng, a, rate):
    import numpy as np
    b = a.copy()
    mask = rng.random(a.shape) < rate
    bits = rng.integers(0, 2, a.shape).astype(a.dtype)
    b[mask] = (b[mask] & ~np.array(1, a.dtype)) | bits[mask]
    return b


def plus_minus_one(rng, a, rate, peak):
    import numpy as np
    step = rng.choice(np.array([-1, 1]), a.shape) * (rng.random(a.shape) < rate)
    return np.clip(a.astype(np.int64) + step, 0, peak).astype(a.dtype)


def add_noise(rng, a, sigma, peak):
    import numpy as np
    n = np.rint(rng.normal(0, sigma, a.shape))
    return np.clip(a.astype(np.float64) + n, 0, peak).astype(a.dtype)


def encode(kind, a):
    """The file bytes of array a for a cover kind."""
    import numpy as np
    if kind in ("bmp24", "bmp24_upper"):
        return bmp_bytes(a, 24)
    if kind == "bmp32":
        return bmp_bytes(a, 32)
    if kind == "bmp8":
        from PIL import Image
        import io
        buf = io.BytesIO()
        Image.fromarray(a, "L").convert("P").save(buf, format="BMP")
        return buf.getvalue()
    if kind.startswith("png") or kind == "bilevel":
        return png_bytes(a)
    if kind in ("pgm", "ppm"):
        return pnm_bytes(a)
    if kind == "pgm16":
        return pnm_bytes(a, 65535)
    if kind == "pgm1023":
        return pnm_bytes(a, 1023)
    if kind == "pbm":
        return pbm_bytes(a)
    if kind in ("tif_rgb", "tif_grey"):
        return pil_bytes(a, "TIFF")
    if kind in ("jpg", "jpeg_grey"):
        return pil_bytes(a, "JPEG", quality=92)
    raise ValueError(kind)


def cover_array(kind, rng, h, w):
    import numpy as np
    shape = {"png_grey": 1, "png16_grey": 1, "pgm": 1, "pgm16": 1, "tif_grey": 1,
             "bmp8": 1, "pgm1023": 1, "jpeg_grey": 1, "png_grey_ga": 2,
             "png_rgba": 4}.get(kind, 3)
    peak = {"png16_grey": 65535, "png16_rgb": 65535, "pgm16": 65535, "pgm1023": 1023}.get(kind, 255)
    if kind == "bilevel":
        return (picture(rng, h, w, 1, 1) * 255).astype(np.uint8), 255
    if kind == "pbm":
        return (picture(rng, h, w, 1, 1)).astype(np.uint8), 1
    a = picture(rng, h, w, shape, peak)
    return a.astype(np.uint16 if peak > 255 else np.uint8), peak


def decoded_jpeg(data):
    import io
    import numpy as np
    from PIL import Image
    return np.asarray(Image.open(io.BytesIO(data)))


def make_study(study):
    """Writes the study into the folder `study` (which must not exist)."""
    import numpy as np
    files = {}  # relative path -> bytes

    def put(rel, data):
        files[rel] = data

    stems = ["%04d" % i for i in range(1, N_COVERS + 1)]
    covers = {}
    for i, stem in enumerate(stems):
        kind, ext = KINDS[i % len(KINDS)]
        rng = np.random.default_rng(1000 + i)
        if i % 25 == 24:
            h, w = 8, 9  # below the SSIM window
        else:
            h, w = int(rng.integers(12, 57)), int(rng.integers(16, 73))
        a, peak = cover_array(kind, rng, h, w)
        if i == 42:
            a = np.zeros_like(a)  # all zero: nc has no value
        data = encode(kind, a)
        put("covers/%s.%s" % (stem, ext), data)
        covers[stem] = (kind, ext, a, peak, data)

    for s, method in enumerate(STEGO):
        for i, stem in enumerate(stems):
            kind, ext, a, peak, data = covers[stem]
            rng = np.random.default_rng(5000 + 100 * s + i)
            lossy = kind in ("jpg", "jpeg_grey")
            base = decoded_jpeg(data) if lossy else a
            if kind in ("pbm", "bilevel"):
                b = base.copy()
                flip = rng.random(b.shape) < 0.05 * (s + 1)
                b[flip] = (1 if kind == "pbm" else 255) - b[flip]
            elif method == "lsb":
                b = lsb_replace(rng, base, (i % 5) * 0.25)  # every fifth identical
            elif method == "noise":
                b = add_noise(rng, base, 0.5 + (i % 4) * 0.75, peak)
            else:
                b = plus_minus_one(rng, base, 0.5, peak)
            if lossy and method == "noise":
                put("%s/%s.%s" % (method, stem, ext), pil_bytes(b, "JPEG", quality=70))
            elif lossy:
                put("%s/%s.png" % (method, stem), png_bytes(b))
            else:
                put("%s/%s.%s" % (method, stem, ext), encode(kind, b))

    def at(stem, kind):
        assert covers[stem][0] == kind, (stem, kind)
        return stem

    # Broken and awkward files, each where a pair meets it (the runs name them).
    st = at("0042", "png_rgb")
    put("lsb/%s.png" % st, files["lsb/%s.png" % st][: len(files["lsb/%s.png" % st]) // 2])  # truncated PNG
    st = at("0021", "bmp24")
    good = files["noise/%s.bmp" % st]
    put("noise/%s.bmp" % st, good[: 54 + (len(good) - 54) // 3])  # BMP cut short
    st = at("0023", "png_grey")
    put("pm1/%s.png" % st, np.random.default_rng(7).integers(0, 256, 300, dtype=np.uint8).tobytes())  # garbage
    put("noise/%s.ppm" % at("0029", "ppm"), b"")  # empty file
    st = at("0022", "png_rgb")
    put("lsb/%s.png" % st, png_bytes(np.pad(covers[st][2], ((0, 2), (0, 3), (0, 0)), mode="edge")))  # other size
    del files["pm1/%s.tif" % at("0030", "tif_rgb")]  # missing partner
    put("lsb/0999.png", png_bytes(covers["0002"][2]))  # no cover
    st = at("0041", "bmp24")
    put("noise/%s.bmp" % st, bmp_bytes(add_noise(np.random.default_rng(8), covers[st][2], 1, 255), 32))  # 32-bit against 24-bit
    st = at("0062", "png_rgb")
    put("pm1/%s.png" % st, png_bytes(covers[st][2][:, :, 0]))  # grey against RGB
    st = at("0024", "png16_grey")
    put("pm1/%s.png" % st, png_bytes((covers[st][2] >> 8).astype(np.uint8)))  # 8-bit against 16-bit
    st = at("0027", "pgm")
    put("pm1/%s.tif" % st, pil_bytes(covers[st][2], "TIFF"))  # two files of one name
    put("covers/README.txt", b"not an image: every folder listing must leave it out\n")
    put("noise/notes.csv", b"a,b\n1,2\n")
    # Names that need quoting or are not UTF-8.
    rng = np.random.default_rng(9)
    a = picture(rng, 20, 24, 3, 255).astype(np.uint8)
    put("covers/x name, with \"quote\".png", png_bytes(a))
    put("lsb/x name, with \"quote\".png", png_bytes(lsb_replace(rng, a, 0.5)))
    g = picture(rng, 18, 22, 1, 255).astype(np.uint8)
    put(os.fsdecode(b"covers/\xe9t\xe9.pgm"), pnm_bytes(g))
    put(os.fsdecode(b"noise/\xe9t\xe9.pgm"), pnm_bytes(add_noise(rng, g, 2, 255)))
    # A folder with no image file, and single files for info and histogram.
    put("empty/nothing.txt", b"no image here\n")
    big = picture(np.random.default_rng(11), 96, 128, 3, 255).astype(np.uint8)
    put("single/photo.bmp", bmp_bytes(big))
    put("single/photo-stego.bmp", bmp_bytes(lsb_replace(np.random.default_rng(12), big, 1.0)))
    put("single/photo.png", png_bytes(big))
    put("single/photo-stego.png", png_bytes(lsb_replace(np.random.default_rng(12), big, 1.0)))
    put("single/photo.jpg", pil_bytes(big, "JPEG", quality=90))
    put("single/photo.tif", pil_bytes(big, "TIFF"))
    put("single/photo.ppm", pnm_bytes(big))
    put("single/photo-small.bmp", bmp_bytes(big[:30, :41]))
    put("single/photo32.bmp", bmp_bytes(big, 32))

    # Pairs files, paths relative to the study's parent as the runs use them.
    name = os.path.basename(study)
    cov = {st: "%s/covers/%s.%s" % (name, st, covers[st][1]) for st in stems}

    def stego_path(method, st):
        for rel in files:
            if rel.startswith(method + "/") and os.path.splitext(rel[len(method) + 1:])[0] == st:
                return "%s/%s" % (name, rel)
        return "%s/%s/%s.png" % (name, method, st)
    lines = ["original,manipulated,group"]
    for j, st in enumerate(stems[:24]):
        method = STEGO[j % 3]
        lines.append("%s,%s,%s" % (cov[st], stego_path(method, st), method))
    lines.append("%s,%s" % (cov[stems[30]], stego_path("lsb", stems[30])))  # no group
    lines.append('"%s/covers/x name, with ""quote"".png","%s/lsb/x name, with ""quote"".png",quoted' % (name, name))
    lines.append("%s,%s,noise,extra" % (cov[stems[31]], stego_path("noise", stems[31])))  # wrong shape
    lines.append("%s" % cov[stems[32]])  # wrong shape
    lines.append("%s/covers/missing.png,%s,lsb" % (name, stego_path("lsb", stems[33])))
    lines.append("%s,%s,\"group, with comma\"" % (cov[stems[34]], stego_path("pm1", stems[34])))
    put("pairs.csv", ("\n".join(lines) + "\n").encode())
    put("pairs-crlf.csv", ("\r\n".join(lines[1:8]) + "\r\n").encode())  # no header, CRLF
    put("pairs-empty.csv", b"original,manipulated,group\n")

    tmp = study + ".making"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    for rel in sorted(files):
        path = os.path.join(tmp, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(files[rel])
    with open(os.path.join(tmp, STAMP), "w") as f:
        f.write(STUDY_VERSION + "\n")
    os.rename(tmp, study)


def study_manifest(study):
    """sha256 and relative path of every file of the study, in byte order."""
    out = []
    for root, dirs, names in os.walk(os.fsencode(study)):
        dirs.sort()
        for n in sorted(names):
            p = os.path.join(root, n)
            with open(p, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            out.append(b"%s  %s\n" % (digest.encode(), os.path.relpath(p, os.fsencode(study))))
    return b"".join(sorted(out, key=lambda l: l[66:]))


def ensure_study(study):
    stamp = os.path.join(study, STAMP)
    if os.path.isdir(study):
        try:
            with open(stamp) as f:
                if f.read().strip() == STUDY_VERSION:
                    return False
        except OSError:
            pass
        if not os.path.exists(stamp):
            sys.exit("output_snapshot: %s exists and is not a study made by this script" % study)
        shutil.rmtree(study)
    os.makedirs(os.path.dirname(study) or ".", exist_ok=True)
    make_study(study)
    return True


# ---------------------------------------------------------------------------
# The runs.

def runs(S):
    """Every run: (name, locale, argv after "citra", files to copy into the
    run's scratch folder first). S is the study's name; {o} stands for the
    run's scratch folder (relative)."""
    c, l, n, p = S + "/covers/", S + "/lsb/", S + "/noise/", S + "/pm1/"
    study = [c, l, n, p]
    single = S + "/single/"
    R = []

    def add(name, argv, loc="C", copy=()):
        R.append((name, loc, argv, list(copy)))

    # Help and version.
    add("version", ["--version"])
    add("version-after-command", ["info", "--version"])
    add("help", ["--help"])
    add("help-short", ["-h"])
    add("help-cmd", ["help"])
    add("no-args", [])
    for cmd in ["info", "histogram", "compare", "measure", "detect", "diff", "report", "help"]:
        add("help-" + cmd, ["help", cmd])
        add(cmd + "--help", [cmd, "--help"])
    add("diff-h", ["diff", "-h"])
    add("help-unknown", ["help", "nosuch"])
    add("unknown-command", ["nosuch", c + "0001.bmp"])

    # info.
    info_files = [c + "0001.bmp", c + "0002.png", c + "0003.png", c + "0004.png", c + "0005.png",
                  c + "0006.png", c + "0007.pgm", c + "0008.pgm", c + "0009.ppm", c + "0010.tif",
                  c + "0011.tiff", c + "0012.jpg", c + "0013.bmp", c + "0014.bmp", c + "0015.pgm",
                  c + "0016.png", c + "0017.png", c + "0018.pbm", c + "0019.BMP", c + "0020.jpeg",
                  l + "0002.png", n + "0021.bmp", n + "0029.ppm", p + "0023.png", single + "photo32.bmp",
                  c + "missing.png", c, c + "README.txt"]
    add("info", ["info"] + info_files)
    add("info-json", ["--json", "info"] + info_files)
    add("info-good", ["info", single + "photo.bmp", single + "photo.png", single + "photo.jpg"])
    add("info-missing-operand", ["info"])
    add("info-csv", ["--csv", "info", c + "0001.bmp"])

    # histogram.
    for tag, f in [("bmp24", c + "0001.bmp"), ("png-rgb", c + "0002.png"), ("png-grey", c + "0003.png"),
                   ("png16", c + "0004.png"), ("rgba", c + "0006.png"), ("pgm1023", c + "0015.pgm"),
                   ("pbm", c + "0018.pbm"), ("jpg", c + "0012.jpg"), ("bmp32", c + "0013.bmp"),
                   ("grey-alpha", c + "0016.png")]:
        add("histogram-" + tag, ["histogram", f])
        add("histogram-json-" + tag, ["--json", "histogram", f])
        add("histogram-csv-" + tag, ["--csv", "histogram", f])
    add("histogram-csv-bins16", ["--csv", "histogram", c + "0003.png", "--bins", "16"])
    add("histogram-csv-bins7-png16", ["--csv", "histogram", c + "0004.png", "--bins=7"])
    add("histogram-csv-bins65536-png16", ["--csv", "histogram", c + "0004.png", "--bins", "65536"])
    add("histogram-plot-svg", ["histogram", single + "photo.bmp", "--plot", "{o}/h.svg"])
    add("histogram-plot-png", ["histogram", single + "photo.png", "--plot", "{o}/h.png"])
    add("histogram-plot-svg-two", ["histogram", single + "photo.bmp", single + "photo-stego.bmp", "--plot", "{o}/h.svg"])
    add("histogram-plot-png-two-bins64", ["histogram", single + "photo.png", single + "photo-stego.png", "--plot", "{o}/h.png", "--bins", "64"])
    add("histogram-plot-svg-grey16", ["histogram", c + "0004.png", l + "0004.png", "--plot", "{o}/h.svg"])
    add("histogram-plot-json", ["--json", "histogram", c + "0002.png", l + "0002.png", "--plot", "{o}/h.svg", "--bins", "32"])
    add("histogram-plot-csv", ["--csv", "histogram", c + "0003.png", "--plot", "{o}/h.png"])
    add("histogram-broken", ["histogram", n + "0021.bmp"])
    add("histogram-garbage", ["--json", "histogram", p + "0023.png"])
    add("histogram-empty", ["histogram", n + "0029.ppm"])
    add("histogram-missing", ["histogram", c + "missing.png"])
    add("histogram-plot-mismatch", ["histogram", c + "0002.png", c + "0003.png", "--plot", "{o}/h.svg"])
    add("histogram-plot-bad-ext", ["histogram", c + "0002.png", "--plot", "{o}/h.gif"])
    add("histogram-plot-no-dir", ["histogram", c + "0002.png", "--plot", "{o}/nodir/h.svg"])
    add("histogram-two-no-plot", ["histogram", c + "0002.png", l + "0002.png"])
    add("histogram-bins-text", ["histogram", c + "0002.png", "--bins", "8"])
    add("histogram-bins-zero", ["--csv", "histogram", c + "0002.png", "--bins", "0"])
    add("histogram-bins-too-many", ["--csv", "histogram", c + "0002.png", "--bins", "257"])
    add("histogram-bins-word", ["--csv", "histogram", c + "0002.png", "--bins", "many"])
    add("histogram-no-file", ["histogram"])

    # compare.
    add("compare-study", ["compare"] + study)
    add("compare-study-id", ["compare"] + study, loc="id")
    add("compare-study-json", ["--json", "compare"] + study)
    add("compare-study-csv", ["--csv", "compare"] + study)
    add("compare-study-summary", ["--summary", "compare"] + study)
    add("compare-study-json-summary", ["--json", "--summary", "compare"] + study)
    add("compare-study-csv-summary", ["--csv", "--summary", "compare"] + study)
    add("compare-study-summary-file-text", ["--summary={o}/summary.txt", "compare", c, l])
    add("compare-study-json-summary-file", ["--json", "--summary={o}/summary.json", "compare", c, l])
    add("compare-study-csv-summary-file", ["--csv", "--summary={o}/summary.csv", "compare"] + study)
    add("compare-summary-file-no-dir", ["--csv", "--summary={o}/nodir/s.csv", "compare", c, l])
    add("compare-study-ssim", ["--ssim", "compare"] + study)
    add("compare-study-ssim-id", ["--ssim", "compare", c, n], loc="id")
    add("compare-study-json-ssim", ["--json", "--ssim", "compare"] + study)
    add("compare-study-csv-ssim-summary", ["--csv", "--ssim", "--summary", "compare"] + study)
    add("compare-study-csv-j1", ["--csv", "-j", "1", "compare"] + study)
    add("compare-study-csv-j2", ["--csv", "-j", "2", "--no-progress", "compare"] + study)
    add("compare-study-json-jobs2-ssim", ["--json", "--jobs=2", "--ssim", "compare", c, p])
    add("compare-study-csv-shard1of2", ["--csv", "--shard", "1/2", "compare"] + study)
    add("compare-study-csv-shard2of2", ["--csv", "--shard", "2/2", "compare"] + study)
    add("compare-study-json-shard1of2", ["--json", "--shard=1/2", "--summary", "compare"] + study)
    add("compare-study-json-shard2of2", ["--json", "--shard=2/2", "--summary", "compare"] + study)
    add("compare-study-shard3of7", ["--shard", "3/7", "compare", c, l])
    add("compare-shard-empty", ["--csv", "--shard", "5/5", "compare", c + "0001.bmp", l + "0001.bmp"])
    add("compare-one-original", ["compare", c + "0001.bmp", l + "0001.bmp", n + "0001.bmp", p + "0001.bmp"])
    add("compare-one-original-json", ["--json", "--ssim", "compare", c + "0002.png", l + "0002.png", n + "0002.png", p + "0002.png"])
    add("compare-one-original-folder", ["--csv", "compare", single + "photo.bmp", single])
    add("compare-one-original-folder-text", ["compare", single + "photo.png", single, S + "/empty/"])
    add("compare-bmp-cut-short", ["compare", c + "0021.bmp", n + "0021.bmp"])
    add("compare-bmp-cut-short-json", ["--json", "compare", c + "0021.bmp", n + "0021.bmp"])
    add("compare-bmp-cut-short-csv", ["--csv", "--ssim", "compare", c + "0021.bmp", n + "0021.bmp"])
    add("compare-broken-json", ["--json", "compare", c + "0002.png", l + "0002.png", l + "0022.png", l + "0042.png", c + "missing.png"])
    add("compare-missing-original", ["compare", c + "missing.png", l + "0001.bmp"])
    add("compare-identical-id", ["compare", single + "photo.bmp", single + "photo.bmp", single + "photo-stego.bmp"], loc="id")
    add("compare-bmp-vs-bmp32", ["--json", "compare", single + "photo.bmp", single + "photo32.bmp", single + "photo-small.bmp"])
    add("compare-dashdash", ["compare", "--", c + "0001.bmp", l + "0001.bmp"])
    add("compare-options-after", ["compare", c, l, "--csv", "--summary"])
    add("compare-folder-then-file", ["compare", c, l + "0001.bmp"])
    add("compare-missing-operand", ["compare", c + "0001.bmp"])
    add("compare-no-operand", ["compare"])
    add("compare-json-csv", ["--json", "--csv", "compare", c, l])
    add("compare-bad-option", ["--bogus", "compare", c, l])
    add("compare-wrong-command-option", ["compare", c, l, "--bins", "4"])
    add("compare-no-ssim", ["--no-ssim", "compare", c, l])
    add("compare-detect", ["--detect", "compare", c, l])
    add("compare-pairs", ["compare", "--pairs", S + "/pairs.csv"])
    add("compare-output", ["compare", c, l, "-o", "{o}/x.html"])
    add("compare-shard-zero", ["--shard", "0/2", "compare", c, l])
    add("compare-shard-over", ["--shard", "3/2", "compare", c, l])
    add("compare-shard-word", ["--shard", "half", "compare", c, l])
    add("compare-jobs-zero", ["-j", "0", "compare", c, l])
    add("compare-jobs-too-many", ["-j", "2000", "compare", c, l])
    add("compare-jobs-missing", ["compare", c, l, "-j"])
    add("compare-summary-twice", ["--summary", "--summary={o}/s.txt", "compare", c, l])

    # measure.
    add("measure-study", ["measure"] + study)
    add("measure-study-id", ["measure"] + study, loc="id")
    add("measure-study-json", ["--json", "measure"] + study)
    add("measure-study-csv", ["--csv", "measure"] + study)
    add("measure-study-summary", ["--summary", "measure"] + study)
    add("measure-study-summary-id", ["--summary", "--no-ssim", "measure", c, l], loc="id")
    add("measure-study-json-summary", ["--json", "--summary", "measure"] + study)
    add("measure-study-csv-summary", ["--csv", "--summary", "measure"] + study)
    add("measure-study-csv-summary-file", ["--csv", "--summary={o}/summary.csv", "measure"] + study)
    add("measure-study-json-summary-file", ["--json", "--summary={o}/summary.json", "measure", c, n])
    add("measure-study-summary-file-text", ["--summary={o}/summary.txt", "measure", c, p])
    add("measure-summary-file-no-dir", ["--summary={o}/nodir/s.txt", "measure", c, l])
    add("measure-study-detect", ["--detect", "measure", c, l, n])
    add("measure-study-detect-id", ["--detect", "measure", c, l], loc="id")
    add("measure-study-csv-detect", ["--csv", "--detect", "measure"] + study)
    add("measure-study-json-detect-summary", ["--json", "--detect", "--summary", "measure", c, l])
    add("measure-study-csv-detect-summary", ["--csv", "--summary", "--detect", "measure", c, l, n])
    add("measure-study-json-no-ssim", ["--json", "--no-ssim", "measure"] + study)
    add("measure-study-csv-no-ssim", ["--csv", "--no-ssim", "measure", c, n])
    add("measure-study-csv-j1", ["--csv", "-j", "1", "measure"] + study)
    add("measure-study-csv-j2", ["--csv", "-j2", "measure"] + study)
    add("measure-study-csv-shard1of2", ["--csv", "--shard", "1/2", "measure"] + study)
    add("measure-study-csv-shard2of2", ["--csv", "--shard", "2/2", "measure"] + study)
    add("measure-study-json-shard2of3-summary", ["--json", "--summary", "--shard=2/3", "measure"] + study)
    add("measure-pairs", ["measure", "--pairs", S + "/pairs.csv"])
    add("measure-pairs-json", ["--json", "measure", "--pairs", S + "/pairs.csv"])
    add("measure-pairs-csv-summary", ["--csv", "--summary", "measure", "--pairs=" + S + "/pairs.csv"])
    add("measure-pairs-json-no-ssim-detect", ["--json", "--no-ssim", "--detect", "measure", "--pairs", S + "/pairs.csv"])
    add("measure-pairs-crlf", ["--csv", "measure", "--pairs", S + "/pairs-crlf.csv"])
    add("measure-pairs-empty", ["measure", "--pairs", S + "/pairs-empty.csv"])
    add("measure-pairs-missing", ["measure", "--pairs", S + "/missing.csv"])
    add("measure-pairs-and-operand", ["measure", "--pairs", S + "/pairs.csv", c])
    add("measure-one-original", ["measure", single + "photo.png", single + "photo-stego.png", single + "photo.bmp", single + "photo.jpg"])
    add("measure-one-original-json", ["--json", "measure", c + "0001.bmp", l + "0001.bmp", n + "0001.bmp", p + "0001.bmp", single])
    add("measure-bmp-cut-short", ["--json", "measure", c + "0021.bmp", n + "0021.bmp"])
    add("measure-missing-operand", ["measure", c])
    add("measure-folder-then-file", ["measure", c, l + "0001.bmp"])
    add("measure-ssim-option", ["--ssim", "measure", c, l])
    add("measure-json-csv", ["--csv", "--json", "measure", c, l])
    add("measure-bad-option", ["measure", c, l, "--frobnicate"])

    # detect.
    add("detect-study", ["detect", c, l, n])
    add("detect-study-id", ["detect", c, l], loc="id")
    add("detect-study-json", ["--json", "detect"] + study)
    add("detect-study-csv", ["--csv", "detect"] + study)
    add("detect-study-summary", ["--summary", "detect", c, l, n])
    add("detect-study-json-summary", ["--json", "--summary", "detect", c, l])
    add("detect-study-csv-summary", ["--csv", "--summary", "detect"] + study)
    add("detect-study-csv-summary-file", ["--csv", "--summary={o}/summary.csv", "detect", c, p])
    add("detect-study-csv-j1", ["--csv", "-j", "1", "detect", c, l])
    add("detect-study-csv-j2", ["--csv", "-j", "2", "detect", c, l])
    add("detect-study-csv-shard1of2", ["--csv", "--shard", "1/2", "detect", c, l])
    add("detect-study-csv-shard2of2", ["--csv", "--shard", "2/2", "detect", c, l])
    add("detect-pairs", ["detect", "--pairs", S + "/pairs.csv"])
    add("detect-pairs-json", ["--json", "detect", "--pairs", S + "/pairs.csv"])
    add("detect-pairs-csv-summary", ["--csv", "--summary", "detect", "--pairs", S + "/pairs.csv"])
    add("detect-files", ["detect", single + "photo.bmp", single + "photo-stego.bmp", single + "photo.jpg",
                         c + "0004.png", n + "0021.bmp", p + "0023.png", c + "missing.png", S + "/empty/"])
    add("detect-files-json", ["--json", "detect", single + "photo-stego.png", c + "0003.png", c + "0025.png", c + "0018.pbm"])
    add("detect-no-operand", ["detect"])
    add("detect-ssim-option", ["--ssim", "detect", c])
    add("detect-pairs-missing", ["detect", "--pairs", S + "/missing.csv"])

    # diff.
    pairs = [("bmp", single + "photo.bmp", single + "photo-stego.bmp"),
             ("png", c + "0002.png", n + "0002.png"),
             ("grey16", c + "0004.png", n + "0004.png"),
             ("rgba", c + "0006.png", p + "0006.png"),
             ("pgm", c + "0007.pgm", n + "0007.pgm")]
    for tag, a, b in pairs:
        for mode in ["abs", "heat", "lsb", "ssim"]:
            add("diff-%s-%s" % (mode, tag), ["diff", a, b, "-o", "{o}/d.png", "--mode", mode])
    add("diff-default-json", ["--json", "diff", c + "0001.bmp", n + "0001.bmp", "-o", "{o}/d.png"])
    for mode in ["abs", "heat", "lsb", "ssim"]:
        add("diff-json-" + mode, ["--json", "diff", c + "0009.ppm", l + "0009.ppm", "--output={o}/d.png", "--mode=" + mode])
    add("diff-gain4", ["--json", "diff", c + "0007.pgm", n + "0007.pgm", "-o", "{o}/d.png", "--gain", "4"])
    add("diff-gain-half-heat", ["--json", "diff", c + "0002.png", n + "0002.png", "-o", "{o}/d.png", "--mode", "heat", "--gain", "0.5"])
    add("diff-gain-heat-bmp", ["diff", single + "photo.bmp", single + "photo-stego.bmp", "-o", "{o}/d.png", "--mode", "heat", "--gain=10"])
    add("diff-plane1", ["--json", "diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--mode", "lsb", "--plane", "1"])
    add("diff-plane7", ["diff", single + "photo.png", single + "photo-stego.png", "-o", "{o}/d.png", "--mode", "lsb", "--plane=7"])
    add("diff-plane15-grey16", ["--json", "diff", c + "0004.png", l + "0004.png", "-o", "{o}/d.png", "--mode", "lsb", "--plane", "15"])
    add("diff-plane9-8bit", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--mode", "lsb", "--plane", "9"])
    add("diff-identical", ["--json", "diff", c + "0006.png", l + "0006.png", "-o", "{o}/d.png"])
    add("diff-gain-heat-id", ["diff", c + "0002.png", n + "0002.png", "--output", "{o}/d.png", "--mode", "heat", "--gain", "2.5"], loc="id")
    add("diff-abs-id", ["diff", single + "photo.bmp", single + "photo-stego.bmp", "-o", "{o}/d.png"], loc="id")
    add("diff-j1", ["-j", "1", "diff", single + "photo.png", single + "photo-stego.png", "-o", "{o}/d.png", "--mode", "ssim"])
    add("diff-size-mismatch", ["diff", c + "0022.png", l + "0022.png", "-o", "{o}/d.png"])
    add("diff-size-mismatch-json", ["--json", "diff", single + "photo.bmp", single + "photo-small.bmp", "-o", "{o}/d.png"])
    add("diff-cut-short", ["diff", c + "0021.bmp", n + "0021.bmp", "-o", "{o}/d.png"])
    add("diff-garbage", ["--json", "diff", c + "0023.png", p + "0023.png", "-o", "{o}/d.png"])
    add("diff-output-is-input", ["diff", "{o}/a.png", l + "0002.png", "-o", "{o}/a.png"], copy=[(c + "0002.png", "a.png")])
    add("diff-no-dir", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/nodir/d.png"])
    add("diff-no-output", ["diff", c + "0002.png", l + "0002.png"])
    add("diff-one-operand", ["diff", c + "0002.png", "-o", "{o}/d.png"])
    add("diff-three-operands", ["diff", c + "0002.png", l + "0002.png", n + "0002.png", "-o", "{o}/d.png"])
    add("diff-bad-mode", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--mode", "xor"])
    add("diff-bad-gain", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--gain", "-1"])
    add("diff-zero-gain", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--gain", "0"])
    add("diff-bad-plane", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--mode", "lsb", "--plane", "16"])
    add("diff-plane-without-lsb", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--plane", "2"])
    add("diff-gain-with-lsb", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png", "--mode", "lsb", "--gain", "2"])
    add("diff-csv", ["--csv", "diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.png"])
    add("diff-not-png", ["diff", c + "0002.png", l + "0002.png", "-o", "{o}/d.bmp"])

    # report.
    add("report-study", ["report", c, l, n, "-o", "{o}/report.html"])
    add("report-study-detect", ["--detect", "report", c, l, "-o", "{o}/report.html"])
    add("report-study-j1", ["-j", "1", "--no-progress", "report", c, p, "--output={o}/report.html"])
    add("report-one-original", ["report", single + "photo.bmp", single, "-o", "{o}/report.html"])
    add("report-one-original-detect", ["--detect", "report", c + "0002.png", l + "0002.png", n + "0002.png", c + "missing.png", "-o", "{o}/report.html"])
    add("report-one-original-id", ["--jobs", "2", "report", single + "photo.png", single, "-o", "{o}/report.html"], loc="id")
    add("report-json", ["--json", "report", c, l, "-o", "{o}/report.html"])
    add("report-no-output", ["report", c, l])
    add("report-folder-then-file", ["report", c, l + "0001.bmp", "-o", "{o}/report.html"])
    add("report-no-dir", ["report", c, l, "-o", "{o}/nodir/report.html"])
    add("report-output-is-input", ["report", c + "0002.png", "{o}/a.png", "-o", "{o}/a.png"], copy=[(l + "0002.png", "a.png")])
    add("report-summary", ["--summary", "report", c, l, "-o", "{o}/report.html"])
    return R


def normalise(data, scratch_name, parent, html=False):
    """The normalisation described at the top of this file."""
    data = data.replace(os.fsencode(parent) + b"/", b"STUDY_PARENT/")
    data = data.replace(os.fsencode(scratch_name), b"SCRATCH")
    if html:
        data = re.sub(rb'(<meta name="generator" content=")[^"]*(")', rb"\1citra VERSION\2", data)
        data = re.sub(rb'(<span id="version">)[^<]*(</span>)', rb"\1citra VERSION\2", data)
        data = re.sub(rb'(<time id="created" datetime=")[^"]*(">)[^<]*(</time>)',
                      rb"\1YYYY-MM-DDTHH:MM:SSZ\2YYYY-MM-DDTHH:MM:SSZ\3", data)
    return data


TEXT_EXT = (".html", ".svg", ".json", ".csv", ".txt")


def snapshot(exe, out, study):
    exe = os.path.abspath(exe)
    out = os.path.abspath(out)
    study = os.path.abspath(study.rstrip("/"))
    if not os.access(exe, os.X_OK):
        sys.exit("output_snapshot: %s is not an executable" % exe)
    if os.path.isdir(out) and os.listdir(out):
        if not os.path.exists(os.path.join(out, SNAPSHOT_MARK)):
            sys.exit("output_snapshot: %s is not empty and holds no snapshot; choose another folder" % out)
        shutil.rmtree(out)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, SNAPSHOT_MARK), "w") as f:
        f.write("output snapshot of citra; compare with: bash scripts/output_snapshot.sh --compare A B\n")

    start = time.monotonic()
    made = ensure_study(study)
    print("study %s: %s (%.1f s)" % ("made" if made else "kept", study, time.monotonic() - start))
    manifest = study_manifest(study)
    with open(os.path.join(out, "study.sha256"), "wb") as f:
        f.write(manifest)

    parent, name = os.path.dirname(study), os.path.basename(study)
    # A fresh scratch folder beside the study, so the runs' paths are relative
    # and two snapshots can share one study at once.
    scratch = tempfile.mkdtemp(prefix=".snapshot-scratch.", dir=parent)
    scratch_name = os.path.basename(scratch)
    base_env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "TZ": "UTC"}
    locales = {"C": {"LC_ALL": "C"}, "id": {"LANG": "id_ID.UTF-8"}}
    version_line = subprocess.run([exe, "--version"], capture_output=True).stdout.strip()

    all_runs = runs(name)
    names = [r[0] for r in all_runs]
    assert len(set(names)) == len(names), "two runs share a name"
    files_kept = 0
    failures = []
    try:
        for rname, loc, argv, copy in all_runs:
            rdir = os.path.join(scratch, rname)
            os.makedirs(rdir)
            for src, dst in copy:
                shutil.copyfile(os.path.join(parent, src), os.path.join(rdir, dst))
            rel = scratch_name + "/" + rname
            args = [a.replace("{o}", rel) for a in argv]
            env = dict(base_env, **locales[loc])
            try:
                r = subprocess.run(["citra"] + args, executable=exe, cwd=parent, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)
                stdout, stderr, status = r.stdout, r.stderr, str(r.returncode)
            except subprocess.TimeoutExpired as e:
                stdout, stderr, status = e.stdout or b"", e.stderr or b"", "timeout"
                failures.append(rname)
            if status.lstrip("-").isdigit() and int(status) not in (0, 1, 2):
                failures.append(rname)
            odir = os.path.join(out, rname)
            os.makedirs(odir)
            if version_line and stdout.strip() == version_line:
                stdout = b"citra VERSION\n"
            command = " ".join("%s=%s" % kv for kv in sorted(locales[loc].items())) + " " + \
                " ".join(shlex.quote(os.fsdecode(a)) for a in ["citra"] + args)
            for fname, data in [("command", (command + "\n").encode(errors="surrogateescape")),
                                ("stdout", stdout), ("stderr", stderr), ("status", status.encode() + b"\n")]:
                with open(os.path.join(odir, fname), "wb") as f:
                    f.write(normalise(data, scratch_name, parent))
            copied = set(dst for _, dst in copy)
            for root, dirs, fnames in os.walk(rdir):
                dirs.sort()
                for fn in sorted(fnames):
                    src = os.path.join(root, fn)
                    frel = os.path.relpath(src, rdir)
                    if frel in copied and root == rdir:
                        continue
                    with open(src, "rb") as f:
                        data = f.read()
                    if fn.endswith(TEXT_EXT):
                        data = normalise(data, scratch_name, parent, html=fn.endswith(".html"))
                    dst = os.path.join(odir, "files", frel)
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    with open(dst, "wb") as f:
                        f.write(data)
                    files_kept += 1
            # Inputs the run was given to write over must be untouched.
            for src, dst in copy:
                with open(os.path.join(parent, src), "rb") as a, open(os.path.join(rdir, dst), "rb") as b:
                    if a.read() != b.read():
                        with open(os.path.join(odir, "input-changed"), "w") as f:
                            f.write("%s was written over\n" % dst)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    if study_manifest(study) != manifest:
        with open(os.path.join(out, "study-changed"), "w") as f:
            f.write("a run changed the study's files\n")
        failures.append("(the study changed during the runs)")
    elapsed = time.monotonic() - start
    print("%d runs, %d files written by them, %d files kept in %s (%.1f s)"
          % (len(all_runs), files_kept, sum(len(f) for _, _, f in os.walk(out)), out, elapsed))
    if failures:
        print("runs that crashed, timed out or changed what they must not: " + ", ".join(failures))
        return 1
    return 0


# ---------------------------------------------------------------------------
# Comparison of two snapshots.

def tree(root):
    out = {}
    for r, dirs, names in os.walk(root):
        dirs.sort()
        for n in names:
            p = os.path.join(r, n)
            out[os.path.relpath(p, root)] = p
    return out


def shorten(lines, width=200):
    """Cuts long diff lines; a changed line is shown from a little before its
    first change, which in a JSON line or a report's row can lie far right."""
    def cut(line, at):
        if len(line) <= width:
            return line
        start = max(0, at - 60)
        return line[0] + ("[...]" if start else "") + line[1 + start:1 + start + width - 20] + " [...]"

    def changed(line):
        return line[:1] in ("-", "+") and line[:3] not in ("---", "+++")

    out, i = [], 0
    while i < len(lines):
        if not changed(lines[i]):
            out.append(cut(lines[i], 0))
            i += 1
            continue
        j = i
        while j < len(lines) and changed(lines[j]):
            j += 1
        block = lines[i:j]
        minus = [l for l in block if l[0] == "-"]
        plus = [l for l in block if l[0] == "+"]
        firsts = [next((k for k, (x, y) in enumerate(zip(m[1:], p[1:])) if x != y), 0)
                  for m, p in zip(minus, plus)]
        out += [cut(l, firsts[k] if k < len(firsts) else 0) for k, l in enumerate(minus)]
        out += [cut(l, firsts[k] if k < len(firsts) else 0) for k, l in enumerate(plus)]
        i = j
    return out


def is_text(data):
    return b"\0" not in data[:65536]


def compare(a_dir, b_dir):
    for d in (a_dir, b_dir):
        if not os.path.isfile(os.path.join(d, SNAPSHOT_MARK)):
            print("output_snapshot: %s holds no snapshot" % d, file=sys.stderr)
            return 2
    ta, tb = tree(a_dir), tree(b_dir)
    by_run = {}
    for rel in sorted(set(ta) | set(tb)):
        run = rel.split(os.sep, 1)[0] if os.sep in rel else "(top)"
        pa, pb = ta.get(rel), tb.get(rel)
        if pa and pb:
            with open(pa, "rb") as f:
                da = f.read()
            with open(pb, "rb") as f:
                db = f.read()
            if da == db:
                continue
            if is_text(da) and is_text(db):
                r = subprocess.run(["diff", "-u", "--label", "A/" + rel, "--label", "B/" + rel, pa, pb],
                                   capture_output=True)
                lines = shorten(r.stdout.decode(errors="replace").splitlines())
                shown = lines[:24]
                if len(lines) > 24:
                    shown.append("[... %d more lines of diff]" % (len(lines) - 24))
            else:
                r = subprocess.run(["cmp", pa, pb], capture_output=True)
                shown = [(r.stdout or r.stderr).decode(errors="replace").strip().replace(a_dir, "A").replace(b_dir, "B"),
                         "sizes: %d and %d bytes" % (len(da), len(db))]
            by_run.setdefault(run, []).append(("%s differs" % rel, shown))
        else:
            by_run.setdefault(run, []).append(("%s only in %s" % (rel, "A" if pa else "B"), []))
    for run, items in by_run.items():
        print("== run %s" % run)
        for head, shown in items:
            print("  " + head)
            for line in shown:
                print("    " + line)
    runs_a = {r.split(os.sep, 1)[0] for r in ta if os.sep in r}
    print("%d of %d runs differ" % (len(by_run), len(runs_a | {r.split(os.sep, 1)[0] for r in tb if os.sep in r})))
    return 1 if by_run else 0


def main(argv):
    if len(argv) == 3 and argv[0] == "compare":
        return compare(argv[1], argv[2])
    if argv and argv[0] == "run" and len(argv) in (3, 4):
        exe, out = argv[1], argv[2]
        study = argv[3] if len(argv) == 4 else os.path.join(os.path.dirname(os.path.abspath(out)), "study")
        return snapshot(exe, out, study)
    if argv and argv[0] == "study" and len(argv) == 2:
        # Makes a study alone (to check that two makings give the same bytes).
        ensure_study(os.path.abspath(argv[1]))
        sys.stdout.buffer.write(study_manifest(os.path.abspath(argv[1])))
        return 0
    print("usage: output_snapshot.py run CITRA_EXE OUT_DIR [STUDY_DIR] | compare A_DIR B_DIR | study DIR",
          file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
