#!/bin/sh
# package_test.sh BUILD_DIR: makes the Debian package from the build, has
# lintian check it (when installed), installs it into a scratch root with its
# own dpkg database, checks what it holds (programs, manual pages, completion,
# documentation, the watch's user service), runs a converter on the installed
# sample print files and QVXMENU --version from there, removes the package,
# and checks that nothing of it is left. Exit 77 (skipped) without dpkg.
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
# The user service of the converters' --watch, naming them where the package
# put them, with the settings file to start from; systemd reads it without a
# word where systemd-analyze is at hand (the manual page is looked up by name
# only once installed, so not here).
unit=$root/usr/share/systemd/user/qvx-watch@.service
[ -f "$unit" ] || { echo "no user service: qvx-watch@.service"; exit 1; }
grep -q 'exec "/usr/bin/\$\$QVX_CONVERTER" --watch "\$\$QVX_SOURCE" "\$\$QVX_DESTINATION"' "$unit" ||
  { echo "the user service does not run the installed converters:"; grep ExecStart "$unit"; exit 1; }
[ -f "$doc/examples/watch/vantor.env" ] || { echo "not in the documentation: examples/watch/vantor.env"; exit 1; }
if command -v systemd-analyze >/dev/null 2>&1; then
  cp "$unit" "$work/qvx-watch@check.service"
  said=$(systemd-analyze verify --man=no "$work/qvx-watch@check.service" 2>&1) || { echo "$said"; exit 1; }
  [ -z "$said" ] || { echo "systemd-analyze on the user service: $said"; exit 1; }
fi
# Its command, as systemd runs it ($$ is a "$"; the package's /usr/bin is
# the scratch root's here), with the example settings pointed at folders of
# the test: a print file dropped in is converted, SIGTERM ends it with
# status 0; a converter name that is none of the three is refused, and so is
# a folder left empty.
command=$(sed -n "s/^ExecStart=\/bin\/sh -c '\(.*\)'$/\1/p" "$unit" | sed 's/\$\$/$/g; s|/usr/bin/|'"$root"'/usr/bin/|')
[ -n "$command" ] || { echo "no ExecStart=/bin/sh -c '...' in the user service"; exit 1; }
mkdir -p "$work/watched" "$work/watch-cases"
sed "s|^QVX_SOURCE=.*|QVX_SOURCE=$work/watched|; s|^QVX_DESTINATION=.*|QVX_DESTINATION=$work/watch-cases/|" \
  "$doc/examples/watch/vantor.env" >"$work/watch.env"
(set -a; . "$work/watch.env"; exec /bin/sh -c "$command") </dev/null >"$work/watch.out" 2>&1 &
watcher=$!
sleep 1
cp "$doc/examples/print/vantor/WPUL0001" "$work/watched/"
for _ in $(seq 100); do [ -f "$work/watch-cases/C_AUTO_C.ADV" ] && [ ! -e "$work/watched/WPUL0001" ] && break; sleep 0.1; done
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
[ -f "$work/watch-cases/C_AUTO_C.ADV" ] && [ "$status" -eq 0 ] ||
  { echo "the user service's command did not convert and end cleanly (status $status):"; cat "$work/watch.out"; exit 1; }
status=0
QVX_CONVERTER=rm QVX_SOURCE=/ QVX_DESTINATION=/ /bin/sh -c "$command" >"$work/watch.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "must be vantorconv, survconv or zephconv" "$work/watch.out" ||
  { echo "the user service ran another converter's name (status $status):"; cat "$work/watch.out"; exit 1; }
for empty in "QVX_SOURCE=" "QVX_DESTINATION="; do
  status=0
  env QVX_CONVERTER=vantorconv QVX_SOURCE="$work/watched" QVX_DESTINATION="$work/watch-cases/" "$empty" \
    /bin/sh -c "$command" </dev/null >"$work/watch.out" 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -q "must name folders" "$work/watch.out" ||
    { echo "the user service ran with $empty (status $status):"; cat "$work/watch.out"; exit 1; }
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
