#!/bin/sh
# package_test.sh BUILD_DIR: makes the Debian package from the build, has
# lintian check it (when installed), installs it into a scratch root with its
# own dpkg database, runs a converter on the installed sample print files and
# QVXMENU --version from there, removes the package, and checks that nothing
# of it is left. Exit 77 (skipped) without dpkg.
set -eu
build=$1
for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: the package test is skipped"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/qvx_*.deb)
version=$(dpkg-deb -f "$deb" Version)

# Every error and warning fails; info tags are shown but pass (they are
# suggestions, such as hardening flags for the compiler).
if command -v lintian >/dev/null 2>&1; then
  root_option=
  [ "$(id -u)" -ne 0 ] || root_option=--allow-root
  lintian $root_option --display-info --fail-on error,warning "$deb" || { echo "lintian found errors or warnings"; exit 1; }
else
  echo "lintian is missing: the package is not checked by it"
fi
if command -v dpkg-shlibdeps >/dev/null 2>&1; then
  dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' || { echo "unversioned Depends: $(dpkg-deb -f "$deb" Depends)"; exit 1; }
fi

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }

programs="vantorconv survconv zephconv QVXMENU qvxmenu leadbook casedump qvxattrib menureq"
for program in $programs; do
  [ -x "$root/usr/bin/$program" ] || { echo "not installed: $program"; exit 1; }
  # gzip -t follows a link, so a link that leads nowhere fails too.
  gzip -t "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null || { echo "no manual page: $program"; exit 1; }
  [ -f "$root/usr/share/bash-completion/completions/$program" ] || { echo "no completion: $program"; exit 1; }
done
doc=$root/usr/share/doc/qvx
for file in README.md copyright changelog.gz examples/menu/QVXMNU.QVX; do
  [ -f "$doc/$file" ] || { echo "not in the documentation: $file"; exit 1; }
done
# The newest changelog entry is the package's version.
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^qvx ($version) " ||
  { echo "changelog does not begin with version $version"; exit 1; }
"$root/usr/bin/QVXMENU" --version | grep -q QVXMENU

# A converter from the package on a copy of the sample print files it brings.
mkdir -p "$work/in" "$work/cases"
cp "$doc/examples/print/vantor/"* "$work/in/"
"$root/usr/bin/vantorconv" "$work/in" "$work/cases/" </dev/null >"$work/out.txt"
[ -f "$work/cases/C_AUTO_C.ADV" ] || { echo "no case file:"; cat "$work/out.txt"; exit 1; }
"$root/usr/bin/casedump" "$work/cases/C_AUTO_C.ADV" >/dev/null

dpkg --root="$root" --force-not-root --log=/dev/null -r qvx >/dev/null
left=$(find "$root/usr" ! -type d 2>/dev/null | head -5)
[ -z "$left" ] || { echo "left behind after removal: $left"; exit 1; }
echo "package installed, used and removed cleanly"
