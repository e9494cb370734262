#!/usr/bin/env bash
# Validates an LV2 bundle's Turtle files against the installed LV2 ontologies.
#   validate-lv2.sh <bundle>   exit 0: no errors; 1: errors (listed); 77: no validator here
set -euo pipefail

bundle="${1:?usage: validate-lv2.sh <bundle>}"

# lv2_validate comes with Debian's lv2-dev and runs sord_validate from sordi.
if ! command -v lv2_validate >/dev/null 2>&1 || ! command -v sord_validate >/dev/null 2>&1; then
  echo "SKIPPED: lv2_validate (Debian lv2-dev) or sord_validate (sordi) is not installed;"
  echo "scripts/install-deps.sh installs both"
  exit 77
fi

shopt -s nullglob
ttl=("$bundle"/*.ttl)
if [ ${#ttl[@]} -eq 0 ]; then
  echo "no .ttl files in $bundle" >&2
  exit 1
fi

output="$(lv2_validate "${ttl[@]}" 2>&1)" || true
echo "$output" | grep -v "^Skipping file " || true

# sord_validate ends with "Found N errors among M files (checked K restrictions)".
summary="$(echo "$output" | grep -E "Found [0-9]+ errors" | tail -n 1)"
if [ -z "$summary" ]; then
  echo "lv2_validate printed no summary" >&2
  exit 1
fi
errors="$(echo "$summary" | sed -E 's/.*Found ([0-9]+) errors.*/\1/')"
checked="$(echo "$output" | grep -c "^Skipping file $bundle" || true)"
if [ "$checked" -gt 0 ]; then
  echo "lv2_validate skipped files of the bundle" >&2
  exit 1
fi
[ "$errors" -eq 0 ]
