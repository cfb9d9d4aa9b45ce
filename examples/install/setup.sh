#!/bin/sh
# setup.sh DIR: lays out the demo install in DIR: the menu files, the start
# script and the two helper scripts, copies of the sample print files (and
# one print file that cannot be converted) in DIR/print, empty case folders
# in DIR/cases and an empty diskette drive in DIR/floppy. Run the menus from
# DIR with
#   QVXMOUNT="A=DIR/floppy;C=/;D=DIR" QVX=DIR PATH="BIN:$PATH" DIR/START
# where BIN holds the package's programs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
examples=$(dirname "$here")
dir=$1
mkdir -p "$dir/floppy"
cp "$here/QVXMNU.QVX" "$here/MORE.QVX" "$here/START" "$here/SHOWCASE" "$here/ASKNEXT" "$dir/"
for family in vantor surv zeph; do
  mkdir -p "$dir/print/$family" "$dir/cases/$family"
  cp "$examples/print/$family"/* "$dir/print/$family/"
done
cp "$here/WPUL0099" "$dir/print/vantor/"
