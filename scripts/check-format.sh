#!/usr/bin/env bash
# Fails when clang-format would change a C++ file of src/, emulator/, tests/, bench/ or fuzz/
# (the style is .clang-format at the top). With a folder argument, checks that tree instead.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is not installed: the format is not checked"
  exit 77
fi
cd "$top" || exit 2
mapfile -t files < <(find src emulator tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ ${#files[@]} -gt 0 ] || { echo "no source files under $top"; exit 2; }
# One process per core, a few dozen files each.
changed=$(printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$format" --style=file --dry-run --Werror 2>&1 |
  sed -nE 's/^(.*):[0-9]+:[0-9]+: (error|warning): .*/\1/p' | sort -u)
if [ -n "$changed" ]; then
  echo "clang-format would change these files (run: $format -i FILE):"
  sed 's/^/  /' <<<"$changed"
  exit 1
fi
