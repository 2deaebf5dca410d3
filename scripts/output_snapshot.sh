#!/usr/bin/env bash
# Snapshot of every output byte of every citra command, to prove that a
# refactor changed none of them.
#
#   bash scripts/output_snapshot.sh CITRA_EXE OUT_DIR [STUDY_DIR]
#   bash scripts/output_snapshot.sh --compare A_DIR B_DIR
#
# The first form makes (once) a study of a few hundred pairs in STUDY_DIR
# (default OUT_DIR/../study; fixed seeds, so every making gives the same bytes:
# covers/, lsb/, noise/, pm1/, single/, pairs files, broken files among them),
# runs every command, option and usage error of CITRA_EXE on it from
# STUDY_DIR's parent with relative paths, and keeps for each run, in
# OUT_DIR/<run>/: command, stdout, stderr, status and files/ (every file the
# run wrote). OUT_DIR/study.sha256 lists the study the runs read. Exit status 1
# when a run crashed, timed out or changed a file it must not.
#
# The second form prints the runs whose kept bytes differ (a short diff of text
# files, cmp of binary ones) and exits 1 if any differ, 0 if none.
#
# Normalised, and nothing else:
#   - a stdout that is the line `citra --version` prints (version and git
#     revision; `citra --version`, `citra info --version`) becomes
#     "citra VERSION";
#   - in a report's HTML, the version it embeds (<meta name="generator">,
#     <span id="version">) becomes "citra VERSION" and its creation time
#     (<time id="created" datetime="...">...</time>) "YYYY-MM-DDTHH:MM:SSZ";
#   - the name of the scratch folder the runs write into
#     (.snapshot-scratch.XXXXXXXX beside the study) becomes "SCRATCH", and the
#     absolute path of the study's parent folder plus "/" (in a message that
#     names a file by its absolute path) "STUDY_PARENT/".
# The runs use argv[0] "citra", no standard input and a fixed environment
# (PATH, TZ=UTC, and LC_ALL=C or, for the decimal comma, LANG=id_ID.UTF-8).
# `--progress` is left out: its bar shows a rate and a time left.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  echo "usage: bash scripts/output_snapshot.sh CITRA_EXE OUT_DIR [STUDY_DIR]" >&2
  echo "       bash scripts/output_snapshot.sh --compare A_DIR B_DIR" >&2
  exit 2
}

# The study needs numpy and Pillow: Debian's python3 has them, a python3 put
# first on PATH by another tool may not.
py=""
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import numpy, PIL' 2>/dev/null; then
    py=$candidate
    break
  fi
done

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || usage
  exec "${py:-python3}" "$here/output_snapshot.py" compare "$2" "$3"
fi
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
if [ -z "$py" ]; then
  echo "output_snapshot.sh: no python3 with numpy and Pillow (bash scripts/install-deps.sh installs them)" >&2
  exit 2
fi
exec "$py" "$here/output_snapshot.py" run "$@"
