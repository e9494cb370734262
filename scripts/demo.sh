#!/usr/bin/env bash
# Installs the built plug-ins into the user's plug-in folders, renders a short demo through the
# effect with the render tool's built-in source, and says where everything went.
set -euo pipefail

build_dir="${1:-build}"
demo_dir="${DEMO_DIR:-demo-output}"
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

# Renders: name, then the tool's settings. The same seed every time, so a demo is repeatable.
render="$build_dir/tools/quorvel-render/quorvel-render"
mkdir -p "$demo_dir"
renders=(
  "01-defaults|"
  "02-cloud|--set size=600 --set density=120 --set spray=0.9 --set blend=0.7 --set regen=0.5"
  "03-reverse-fold|--set reverse=0.6 --set contentionMode=fold --set drive=0.7 --set regen=0.8"
  "04-falling|--set fall=-0.7 --set size=180 --set density=40 --set damp=0.3 --set blend=0.6"
  "05-modulated|--set lfo1Rate=0.3 --set lfo2Shape=random --set lfo2Sync=on --set lfo2Div=1/8 --mod size:1:0.6:bipolar --mod density:2:0.5 --mod reverse:2:0.8:up"
  # Frozen from 2.5 s to 6 s: the grains keep replaying the phrase's opening while it goes on dry.
  "06-freeze|--set size=350 --set density=50 --set spray=0.6 --set blend=0.6 --set regen=0.4 --at 2.5 freeze=on --at 6 freeze=off"
  # A grain on every sixteenth at 120 BPM, on every sixteenth triplet from 4 s.
  "07-grain-sync|--tempo 120 --set grainSync=on --set syncDiv=1/16 --set size=100 --set spray=0.2 --set blend=0.6 --set regen=0.3 --at 4 syncDiv=1/16t"
)

for entry in "${renders[@]}"; do
  name="${entry%%|*}"
  settings="${entry#*|}"
  # shellcheck disable=SC2086 # the settings are separate words on purpose
  "$render" -o "$demo_dir/$name.wav" --png "$demo_dir/$name.png" --length 8 --tail 6 --seed 1 $settings
done

# Four factory presets, loaded from the files the plug-in ships (presets/factory), each with its picture.
factory_dir="$(cd "$(dirname "$0")/.." && pwd)/presets/factory"
factory=("Light Cloud" "Octave Shimmer" "Sync Stutter" "Slow Drone")
for name in "${factory[@]}"; do
  slug="$(echo "$name" | tr 'A-Z ' 'a-z-')"
  "$render" -o "$demo_dir/factory-$slug.wav" --png "$demo_dir/factory-$slug.png" --length 8 --tail 6 --seed 1 --tempo 120 \
    --preset "$factory_dir/$name.quorvel"
done

echo "VST3 plug-in:  $vst3_dir/Quorvel.vst3"
echo "LV2 plug-in:   $lv2_dir/Quorvel.lv2"
echo "Standalone:    $bin_dir/Quorvel"
echo "Demo renders:  $(cd "$demo_dir" && pwd) ($((${#renders[@]} + ${#factory[@]})) WAV files, each with its PNG)"
