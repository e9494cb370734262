#!/usr/bin/env bash
# Builds the Debian package and the tarball from a built tree, checks what they hold and what
# lintian says, unpacks the package into a temporary root and hosts the unpacked plug-ins.
#   check-package.sh <build dir> <test binary>
# Exit 0: all good; 1: a check failed; 77: not a Debian system (no dpkg-deb, lintian).
set -euo pipefail

build_dir="$(cd "${1:?usage: check-package.sh <build dir> <test binary>}" && pwd)"
tests="${2:?usage: check-package.sh <build dir> <test binary>}"

for tool in dpkg-deb dpkg-shlibdeps lintian cpack; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed; scripts/install-deps.sh installs what the package test needs"
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Its own output folder, so a package the user made with make package stays as it is.
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" -G "DEB;TGZ" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)"
tarball="$(find "$work/out" -maxdepth 1 -name '*.tar.gz' | head -n 1)"
[ -n "$deb" ] || fail "cpack made no .deb"
[ -n "$tarball" ] || fail "cpack made no .tar.gz"
echo "package: $(basename "$deb"), tarball: $(basename "$tarball")"

arch_dir="$(uname -m)-linux"
shipped=(
  "lib/vst3/Quorvel.vst3/Contents/$arch_dir/Quorvel.so"
  lib/lv2/Quorvel.lv2/libQuorvel.so
  lib/lv2/Quorvel.lv2/manifest.ttl
  lib/lv2/Quorvel.lv2/dsp.ttl
  lib/lv2/Quorvel.lv2/ui.ttl
  bin/Quorvel
  bin/quorvel-render
  bin/quorvel-snapshot
  share/applications/quorvel.desktop
  share/icons/hicolor/scalable/apps/quorvel.svg
  share/man/man1/Quorvel.1.gz
  share/man/man1/quorvel-render.1.gz
  share/man/man1/quorvel-snapshot.1.gz
  share/doc/quorvel/copyright
  share/doc/quorvel/changelog.gz
)

# The package installs under /usr; the tarball holds the same tree below its top folder.
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/deb-list"
tar -tzf "$tarball" | sed 's|^[^/]*/||' >"$work/tar-list"
for path in "${shipped[@]}"; do
  grep -qx "\./usr/$path" "$work/deb-list" || fail "the package lacks /usr/$path"
  grep -qx "$path" "$work/tar-list" || fail "the tarball lacks $path"
done
echo "both list the ${#shipped[@]} shipped paths"

# dpkg-shlibdeps found the linked libraries (libc6 at least); the dlopen'd X11 ones are named.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
[[ "$depends" == *libc6* ]] || fail "the dependencies did not come from dpkg-shlibdeps"
[[ "$depends" == *libx11-6* ]] || fail "the package does not depend on libx11-6"

# Errors fail; warnings and notes are shown.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q "^E: " "$work/lintian.log"; then
  fail "lintian reports errors"
fi
echo "lintian: $(grep -c "^E: " "$work/lintian.log" || true) errors, $(grep -c "^W: " "$work/lintian.log" || true) warnings"

# Unpacked, the programs run and the plug-ins load in the hosted tests.
root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/quorvel-render" --list-params >"$work/params.txt" || fail "the unpacked quorvel-render does not run"
grep -q "^level" "$work/params.txt" || fail "the unpacked quorvel-render lists no parameters"

export QUORVEL_HOSTED_VST3="$root/usr/lib/vst3/Quorvel.vst3"
export QUORVEL_HOSTED_LV2="$root/usr/lib/lv2/Quorvel.lv2"
"$tests" --gtest_brief=1 \
  --gtest_filter='*Hosted*:*HostLayerState*:*HostileInput*:SaveLoadSaveBothFormats.*' \
  || fail "the hosted tests failed on the unpacked plug-ins"
echo "the unpacked VST3 and LV2 load, keep their state and render"
