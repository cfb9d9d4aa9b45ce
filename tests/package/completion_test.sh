#!/bin/bash
# completion_test.sh SOURCE_DIR: the bash completion offers the converters'
# options and directories, and casedump's options and files.
set -eu
source_dir=$(cd "$1" && pwd)
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
mkdir -p in cases
touch in/WPUL0001
source "$source_dir/completion/qvx.bash"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  case $1 in
    casedump) _qvx_casedump ;;
    *) _qvx_converter ;;
  esac
  echo "${COMPREPLY[*]}"
}
check() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "completing '$*': got '$got', want '$want'"; exit 1; }
}
check "/VER" vantorconv /VE
check "/DEBUG" zephconv /D
check "cases" survconv in ca
check "in" vantorconv i
check "--help --version --" vantorconv --
check "--json" casedump --j
check "in/WPUL0001" casedump in/W
echo "completion offers what it should"
