#!/usr/bin/env bash
# Formats the tracked C++ files under source/, tools/, tests/, benchmarks/ and fuzz/ with .clang-format.
#   scripts/format.sh           rewrites the files that differ, and names them
#   scripts/format.sh --check   changes nothing; names the files that differ and fails if any do
# Files come from git, so build folders and untracked files are never touched.
# CLANG_FORMAT picks another binary (say clang-format-14).
set -euo pipefail

usage="usage: scripts/format.sh [--check]"
mode="write"
if [ $# -gt 1 ]; then
  echo "format.sh: too many arguments; $usage" >&2
  exit 2
fi
case "${1-}" in
  "") ;;
  --check) mode=check ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "format.sh: unknown argument '$1'; $usage" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "format.sh: $clang_format not found; install it with scripts/install-deps.sh" >&2
  exit 127
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ ! -f .clang-format ]; then
  echo "format.sh: no .clang-format in $root" >&2
  exit 1
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "format.sh: $root is not a git checkout; the file list comes from git ls-files" >&2
  exit 1
fi

# The layout was tuned against clang-format 14; other major versions break some lines differently.
version="$("$clang_format" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')"
if [ "$version" != "14" ]; then
  echo "format.sh: note: $clang_format is version ${version:-unknown}, the style was tuned for 14" >&2
fi

files=()
while IFS= read -r -d '' f; do
  # Deleted from the work tree but not yet from the index.
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z -- \
  'source/*.cpp' 'source/*.h' 'tools/*.cpp' 'tools/*.h' \
  'tests/*.cpp' 'tests/*.h' 'benchmarks/*.cpp' 'benchmarks/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

# One clang-format run over a copy of the files, then one comparison: far quicker than a
# process per file. The copy carries .clang-format, so it formats exactly as the tree would.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/before" "$tmp/after"
if [ ${#files[@]} -gt 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 cp --parents -t "$tmp/before" --
  printf '%s\0' "${files[@]}" | xargs -0 cp --parents -t "$tmp/after" --
fi
cp .clang-format "$tmp/after/"
if [ ${#files[@]} -gt 0 ] \
  && ! (cd "$tmp/after" && printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" -i --style=file --); then
  echo "format.sh: $clang_format failed; nothing was changed" >&2
  exit 1
fi
rm "$tmp/after/.clang-format"

# git diff exits 1 when files differ; above that it failed.
status=0
(cd "$tmp" && git diff --no-index --no-renames --name-only -z before after) >"$tmp/list" || status=$?
if [ "$status" -gt 1 ]; then
  echo "format.sh: comparing the formatted copy failed" >&2
  exit 1
fi
changed=()
while IFS= read -r -d '' f; do
  changed+=("${f#after/}")
done <"$tmp/list"

for f in "${changed[@]}"; do
  if [ "$mode" = write ]; then
    # Written through the existing file so its mode and links stay as they are.
    cat "$tmp/after/$f" >"$f"
    echo "formatted $f"
  else
    echo "$f"
  fi
done
differing=${#changed[@]}

if [ "$mode" = check ]; then
  if [ "$differing" -gt 0 ]; then
    echo "format.sh: $differing of ${#files[@]} files differ from .clang-format; run scripts/format.sh (make format)" >&2
    exit 1
  fi
  echo "format.sh: all ${#files[@]} files match .clang-format"
else
  echo "format.sh: $differing of ${#files[@]} files rewritten"
fi
