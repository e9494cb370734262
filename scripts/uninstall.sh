#!/usr/bin/env bash
# Removes what make install put in place: the files listed in <build dir>/install_manifest.txt,
# then the plug-in bundles' and the doc folder's own folders once empty. Shared folders such as
# lib/vst3 or share/applications stay. The list holds the paths without DESTDIR, so a staged
# install is removed with the same DESTDIR set.
set -euo pipefail

build_dir="${1:-build}"
manifest="$build_dir/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest not found: nothing was installed from $build_dir" >&2
  exit 1
fi

removed=0
folders=()
destdir="${DESTDIR:-}"
while IFS= read -r listed || [ -n "$listed" ]; do  # the list has no final newline
  [ -n "$listed" ] || continue
  file="$destdir$listed"
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
  fi
  # The folders inside a bundle (Quorvel.vst3/Contents/<arch>-linux ...) and the bundle itself.
  dir="$(dirname -- "$file")"
  while [[ "$dir" == */Quorvel.vst3* || "$dir" == */Quorvel.lv2 || "$dir" == */share/doc/quorvel ]]; do
    folders+=("$dir")
    dir="$(dirname -- "$dir")"
  done
done <"$manifest"

if [ ${#folders[@]} -gt 0 ]; then
  # Deepest first, so a bundle's inner folders go before the bundle.
  while IFS= read -r dir; do
    rmdir -- "$dir" 2>/dev/null || true
  done < <(printf '%s\n' "${folders[@]}" | sort -u | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)
fi

rm -f -- "$manifest"
echo "uninstall: removed $removed files listed in $manifest"
