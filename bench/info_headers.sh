#!/usr/bin/env bash
# `citra info` of an 8000 x 8000 PNG beside a 1 x 1 PNG, run in turn: info
# reads headers only, so the two should cost about the same. Two large
# pictures: a smooth one (a small file, as a scan or a render compresses)
# and one of noise (192 MB of image data, every byte of which info reads
# once for the chunks' CRCs). Medians of 15 runs of each, the page cache
# warm, and the largest peak resident memory of those runs
# (/usr/bin/time). With OLD set, an older citra runs beside each figure.
#   bash bench/info_headers.sh
#   CITRA=build/cli/citra OLD=/path/to/older/citra bash bench/info_headers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/bench_citra.sh info_headers.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/citra-info-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

/usr/bin/python3 - "$scratch" <<'EOF'
import sys

import numpy as np
from PIL import Image

out = sys.argv[1]
Image.fromarray(np.array([[[10, 20, 30]]], dtype=np.uint8)).save(out + "/one.png")
y, x = np.mgrid[0:8000, 0:8000]
smooth = np.stack([(x // 32) % 256, (y // 32) % 256, ((x + y) // 64) % 256], axis=-1).astype(np.uint8)
Image.fromarray(smooth).save(out + "/smooth.png")
noise = np.random.default_rng(7).integers(0, 256, size=(8000, 8000, 3), dtype=np.uint8)
Image.fromarray(noise).save(out + "/noise.png", compress_level=1)
EOF
cat "$scratch"/*.png >/dev/null

# Wall-clock milliseconds of one run and its peak resident KiB.
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$scratch/rss" "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(cat "$scratch/rss")"
}

# 15 rounds; in each, every subject runs once, in turn.
declare -A times rss
subjects=(one smooth noise)
tools=(new)
[ -n "${OLD:-}" ] && tools+=(old)
for _ in $(seq 15); do
  for tool in "${tools[@]}"; do
    exe=$citra
    [ "$tool" = old ] && exe=$OLD
    for s in "${subjects[@]}"; do
      read -r us kib < <(run_once "$exe" info "$scratch/$s.png")
      times[$tool.$s]+="$us "
      [ "${rss[$tool.$s]:-0}" -ge "$kib" ] || rss[$tool.$s]=$kib
    done
  done
done

median_ms() { printf '%s\n' $1 | sort -n | sed -n 8p | awk '{ printf "%.1f", $1 / 1000 }'; }

echo "files: one.png $(stat -c %s "$scratch/one.png") bytes, smooth.png $(stat -c %s "$scratch/smooth.png") bytes, noise.png $(stat -c %s "$scratch/noise.png") bytes"
printf '| citra | file | median ms | peak memory (MiB) |\n|---|---|---|---|\n'
for tool in "${tools[@]}"; do
  for s in "${subjects[@]}"; do
    printf '| %s | %s.png | %s | %.1f |\n' "$tool" "$s" "$(median_ms "${times[$tool.$s]}")" \
      "$(awk -v k="${rss[$tool.$s]}" 'BEGIN { print k / 1024 }')"
  done
done
