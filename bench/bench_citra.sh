# Sourced by the benchmark scripts: sets `citra` to $CITRA when given, else
# builds the tool (Release, without the desktop program) in build-bench/ and
# uses that; checks that /usr/bin/time, which measures peak memory, is there.
# $1: the script's name, for the message.
if [ -n "${CITRA:-}" ]; then
  citra=$CITRA
else
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCITRA_UI=OFF -DCITRA_BENCH=ON >/dev/null
  cmake --build build-bench -j2 --target citra >/dev/null
  citra=build-bench/cli/citra
fi
[ -x /usr/bin/time ] || { echo "$1: /usr/bin/time is missing" >&2; exit 1; }
