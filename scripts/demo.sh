#!/usr/bin/env bash
# Installs the built plug-ins into the user's plug-in folders and says where they went.
set -euo pipefail

build_dir="${1:-build}"
artefacts="$build_dir/Quorvel_artefacts/Release"
[ -d "$artefacts" ] || artefacts="$(find "$build_dir/Quorvel_artefacts" -mindepth 1 -maxdepth 1 -type d | head -n 1)"

vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir"

rm -rf "$vst3_dir/Quorvel.vst3" "$lv2_dir/Quorvel.lv2"
cp -R "$artefacts/VST3/Quorvel.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Quorvel.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Quorvel" "$bin_dir/Quorvel"

echo "VST3 plug-in:  $vst3_dir/Quorvel.vst3"
echo "LV2 plug-in:   $lv2_dir/Quorvel.lv2"
echo "Standalone:    $bin_dir/Quorvel"
