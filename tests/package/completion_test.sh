#!/bin/bash
# completion_test.sh SOURCE_DIR BIN_DIR: the bash completion offers each
# program's options (read from the program's --help, so BIN_DIR goes first on
# PATH), the converters' DOS options and directories, menu files here and in
# the places the menu looks, qvxattrib's attribute changes, the programs of
# the current menu for menureq (or commands without one), and leadbook's
# routines where a routine stands.
set -eu
source_dir=$(cd "$1" && pwd)
PATH=$(cd "$2" && pwd):$PATH
export LC_ALL=C
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
mkdir -p in cases menus config/qvx etc2/qvx
# "--junk" is a file: an option word is completed from the options alone, and
# after "--" from the files.
touch -- --junk in/WPUL0001 MORE.QVX more.qvx MENUMSG.QVX other.txt menus/SALES.QVX config/qvx/SITE.QVX etc2/qvx/ALL.QVX
unset QVX QVXMENUFILE
export HOME=$PWD XDG_CONFIG_HOME=$PWD/config XDG_CONFIG_DIRS=$PWD/etc1:$PWD/etc2
printf '%s\r\n' 'Agent Programs' 'Convert,vantorconv,in' ',D:\SHOWCASE,cases' 'Leave,,3' 'Kits,C:\KITS\pwl.exe' \
  'Odd,$(touch pwned)' >config/AGENT.QVX
source "$source_dir/completion/qvx.bash"

# The words offered for the command line "$@" (its last word is the one being
# completed), sorted.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  case $1 in
    QVXMENU) _qvx_menu ;;
    casedump) _qvx_casedump ;;
    qvxattrib) _qvx_attrib ;;
    menureq) _qvx_menureq ;;
    leadbook) _qvx_leadbook ;;
    *) _qvx_converter ;;
  esac
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
status=0
check() {
  local want=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "completing '$*': got '$got', want '$want'"; status=1; }
}
# A word that matches nothing is offered nothing, so it stays as typed (an
# empty word offered would take its place).
check_none() {
  local got
  got=$(complete_words "$@" >/dev/null && echo ${#COMPREPLY[@]})
  [ "$got" = 0 ] || { echo "completing '$*': $got words offered, want none"; status=1; }
}

check "/VER" vantorconv /VE
check "/DEBUG" zephconv /D
check "cases" survconv in ca
check "in" vantorconv i
check "--help" vantorconv --he
check "--json" casedump --j
check "--junk" casedump -- --j
check "in/WPUL0001" casedump in/W

# Menu files in any case but not the request file, directories, and by name
# those in $XDG_CONFIG_HOME/qvx and in the qvx directory of $XDG_CONFIG_DIRS.
check "ALL.QVX MORE.QVX SITE.QVX cases config etc2 in menus more.qvx" QVXMENU ""
check "menus/SALES.QVX" QVXMENU menus/
check "SITE.QVX" QVXMENU S
check "--help" QVXMENU --he

check "+A +H +R +S" qvxattrib +
check "-H -R -S" qvxattrib +a -
check "--help" qvxattrib --he
check "in/WPUL0001" qvxattrib -A in/W

# menureq: the current menu's programs by file name, quoted as they go in
# (typed quoted, they still match) and none of them run; commands without a
# readable menu file; files for the argument text.
export QVXMENUFILE=$PWD/config/AGENT.QVX
check 'SHOWCASE \$\(touch\ pwned\) pwl vantorconv' menureq ""
check "pwl" menureq p
for typed in '$(to' '\$\(to' "'\$(to" '"\$\(to'; do
  check '\$\(touch\ pwned\)' menureq "$typed"
done
eval "read_back=($(complete_words menureq '$(to'))"
[ "${read_back[*]}" = '$(touch pwned)' ] || { echo "menureq inserted '${read_back[*]}', not the name"; status=1; }
check "in/WPUL0001" menureq vantorconv in/W
check "--help" menureq --he
[ ! -e pwned ] || { echo "a program name from the menu file was run"; status=1; }
for command in QVXMENU menureq vantorconv casedump qvxattrib leadbook; do
  check_none "$command" zzz
done
for menu_file in "" "$PWD/nosuch.qvx" "$PWD/menus"; do
  QVXMENUFILE=$menu_file
  check "vantorconv" menureq vantorco
done

check "CLIP_DIAL CL_DIAL DISK_SPACE HANDLES RESET_MOD RSET_MOD SETDATE" leadbook ""
check "cl_dial clip_dial" leadbook cl
check "0 1 2 3" leadbook rset_mod ""
check "" leadbook SETDATE 1990 7 H
check "HANDLES" leadbook SETDATE 1990 7 4 H
check "DISK_SPACE" leadbook CL_DIAL 5551234 D
check "--help" leadbook --he
[ $status -eq 0 ] && echo "completion offers what it should"
exit $status
