#!/usr/bin/env bash
# Fuzzing: `scripts/fuzz.sh TARGET SECONDS [LIBFUZZER-OPTION...]` builds the target with clang
# and libFuzzer (with AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/ and runs it
# from its corpus for that long, one job; new inputs go to build-fuzz/corpus/TARGET, crashes to
# build-fuzz/crashes/TARGET; options after SECONDS go to libFuzzer (e.g. -runs=10000000).
# `scripts/fuzz.sh --list` prints the target names, one a line.
# `scripts/fuzz.sh --keep TARGET` copies into fuzz/corpus/TARGET/found the inputs of
# build-fuzz/corpus/TARGET that reach code the committed corpus does not (edges only, not hit
# counts, so the committed set stays small), for the replay test to cover them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ]; then
  for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done
  exit 0
fi
keep=0
if [ "${1:-}" = "--keep" ] && [ $# -eq 2 ]; then
  keep=1
  shift
  set -- "$1" 0
fi
if [ $# -lt 2 ] || [ ! -f "fuzz/fuzz_$1.cpp" ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER-OPTION...] | --keep TARGET | --list" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${PS_FUZZ_BUILD_DIR:-build-fuzz}

for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
scripts/install-deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPS_FUZZ=ON -DPS_BUILD_TESTS=OFF -DPS_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target "fuzz_$target"

# The committed seeds stay as they are; what the fuzzer finds goes to the build folder.
corpus="$build/corpus/$target"
mkdir -p "$corpus"
if [ "$keep" = 1 ]; then
  # Merging into a copy of the committed corpus leaves there only the committed files and the
  # inputs that add an edge to them.
  work=$(mktemp -d)
  trap 'rm -rf "$work" "$work.log"' EXIT
  cp -r "fuzz/corpus/$target/." "$work/"
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_$target" -merge=1 -use_counters=0 \
    -rss_limit_mb=2048 -timeout=30 "$work" "$corpus" 2>"$work.log" || { cat "$work.log" >&2; exit 1; }
  mkdir -p "fuzz/corpus/$target/found"
  added=0
  while IFS= read -r -d '' f; do
    rel=${f#"$work"/}
    if [ ! -e "fuzz/corpus/$target/$rel" ]; then
      cp "$f" "fuzz/corpus/$target/found/"
      added=$((added + 1))
    fi
  done < <(find "$work" -type f -print0)
  echo "$added inputs added to fuzz/corpus/$target/found"
  exit 0
fi
crashes="$build/crashes/$target"
mkdir -p "$crashes"
dict=()
[ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -rss_limit_mb=2048 -timeout=30 -artifact_prefix="$crashes/" "${dict[@]}" "$@" "$corpus" "fuzz/corpus/$target"
