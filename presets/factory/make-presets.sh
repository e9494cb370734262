#!/usr/bin/env bash
# Writes the factory presets (this folder's .quorvel files) from the settings below with the
# render tool, so every file is in the exact format the plug-in saves. Each preset is also
# rendered on the built-in phrase and on a synthesised drum loop, with pictures, into REVIEW_DIR
# for judging by ear and eye. Rebuild afterwards: the files are compiled into the plug-in.
# Usage: presets/factory/make-presets.sh [BUILD_DIR] [REVIEW_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build_dir="${1:-$root/build}"
review_dir="${2:-$build_dir/factory-review}"
render="$build_dir/tools/quorvel-render/quorvel-render"

# The tool's own preset folder must not be the user's.
QUORVEL_PRESET_DIR="$(mktemp -d)"
export QUORVEL_PRESET_DIR
trap 'rm -rf "$QUORVEL_PRESET_DIR"' EXIT

mkdir -p "$review_dir"
drums="$review_dir/drum-loop.wav"
python3 "$root/tests/data/make-drum-loop.py" "$drums" --bars 4

# Name, then the tool's settings over the defaults.
presets=(
  "Light Cloud|--set size=180 --set density=22 --set spray=0.6 --set regen=0.3 --set blend=0.35 --set reverse=0.1 --set damp=-0.2 --set drive=0.05"
  "Dense Wash|--set size=700 --set density=200 --set spray=0.9 --set regen=0.75 --set blend=0.7 --set reverse=0.3 --set damp=-0.5 --set feedbackMode=blend --set level=4"
  "Reverse Swells|--set size=800 --set density=12 --set spray=0.5 --set reverse=1 --set regen=0.55 --set blend=0.6 --set damp=-0.3"
  "Octave Shimmer|--set size=450 --set density=80 --set spray=0.35 --set fall=0.5 --set pitchSpread=7 --set scale=fifths --set regen=0.45 --set blend=0.55 --set damp=-0.3 --set level=2"
  "Octave Fall|--set size=350 --set density=40 --set spray=0.5 --set fall=-0.5 --set regen=0.6 --set blend=0.55 --set damp=-0.5"
  "Tape Drive|--set size=120 --set density=30 --set spray=0.2 --set regen=0.5 --set blend=0.5 --set damp=-0.6 --set drive=0.7 --set contentionMode=saturate --set lfo1Rate=0.6 --mod fall:1:0.02:bipolar"
  "Fold Texture|--set size=60 --set density=120 --set spray=0.8 --set regen=0.6 --set blend=0.6 --set drive=0.8 --set contentionMode=fold --set level=3"
  "Sync Stutter|--set grainSync=on --set syncDiv=1/16 --set size=110 --set spray=0 --set reverse=0.2 --set regen=0.4 --set blend=0.7 --set level=2"
  "Frozen Pad|--set size=900 --set density=90 --set spray=1 --set regen=0.5 --set blend=0.8 --set reverse=0.5 --set damp=-0.5 --set level=4"
  "Drifting Grains|--set size=300 --set density=50 --set spray=0.4 --set lfo1Rate=0.15 --set lfo2Shape=random --set lfo2Rate=0.5 --mod size:1:0.6:bipolar --mod spray:2:0.8:bipolar"
  "Slow Drone|--set size=1000 --set density=40 --set spray=1 --set regen=0.8 --set blend=0.85 --set damp=-0.7 --set lfo1Shape=triangle --set lfo1Rate=0.02 --set lfo2Rate=0.05 --mod damp:1:0.4:bipolar --mod reverse:2:0.5:up"
  "Thickener|--set size=60 --set density=150 --set spray=0.05 --set regen=0.1 --set blend=0.25 --set reverse=0 --set pitchSpread=0.2 --set damp=-0.1"
  "Glass Rain|--set size=80 --set density=20 --set spray=1 --set reverse=0.3 --set pitchSpread=12 --set scale=pentatonic --set regen=0.4 --set blend=0.5 --set damp=0.2"
  "Triplet Echoes|--set grainSync=on --set syncDiv=1/8t --set size=200 --set spray=0.3 --set regen=0.7 --set blend=0.5 --set damp=-0.4"
)

for entry in "${presets[@]}"; do
  name="${entry%%|*}"
  settings="${entry#*|}"
  slug="$(echo "$name" | tr 'A-Z ' 'a-z-')"
  echo "== $name"
  # shellcheck disable=SC2086 # the settings are separate words on purpose
  "$render" -o "$review_dir/$slug-phrase.wav" --png "$review_dir/$slug-phrase.png" --quiet \
    --length 8 --tail 6 --seed 1 $settings --save-preset "$here/$name.quorvel"
  "$render" "$drums" -o "$review_dir/$slug-drums.wav" --png "$review_dir/$slug-drums.png" \
    --tail 6 --seed 1 --preset "$here/$name.quorvel"
done
echo "Presets: $here; renders and pictures: $review_dir"
