#!/bin/sh
# package_test.sh BUILD_DIR: makes the Debian package from the build, installs
# it into a scratch root with its own dpkg database, runs a converter on the
# installed sample print files and QVXMENU --version from there, removes the
# package, and checks that nothing of it is left. Exit 77 (skipped) without dpkg.
set -eu
build=$1
for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: the package test is skipped"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/qvx_*.deb)
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }

for program in vantorconv survconv zephconv QVXMENU qvxmenu leadbook casedump qvxattrib menureq; do
  [ -x "$root/usr/bin/$program" ] || { echo "not installed: $program"; exit 1; }
done
for page in QVXMENU qvxmenu vantorconv survconv zephconv casedump qvxattrib leadbook menureq; do
  [ -e "$root/usr/share/man/man1/$page.1" ] || { echo "no manual page: $page"; exit 1; }
done
[ -f "$root/usr/share/bash-completion/completions/vantorconv" ] || { echo "no completion"; exit 1; }
[ -f "$root/usr/share/doc/qvx/README.md" ] || { echo "no README"; exit 1; }
"$root/usr/bin/QVXMENU" --version | grep -q QVXMENU

# A converter from the package on a copy of the sample print files it brings.
mkdir -p "$work/in" "$work/cases"
cp "$root/usr/share/doc/qvx/examples/print/vantor/"* "$work/in/"
"$root/usr/bin/vantorconv" "$work/in" "$work/cases/" </dev/null >"$work/out.txt"
[ -f "$work/cases/C_AUTO_C.ADV" ] || { echo "no case file:"; cat "$work/out.txt"; exit 1; }
"$root/usr/bin/casedump" "$work/cases/C_AUTO_C.ADV" >/dev/null

dpkg --root="$root" --force-not-root --log=/dev/null -r qvx >/dev/null
left=$(find "$root/usr" ! -type d 2>/dev/null | head -5)
[ -z "$left" ] || { echo "left behind after removal: $left"; exit 1; }
echo "package installed, used and removed cleanly"
