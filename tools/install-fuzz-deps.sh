#!/usr/bin/env bash
# Installs the Debian packages that the stress checks need beyond the tests' own, when any is missing:
# clang with its libFuzzer and sanitizer runtimes for tools/fuzz.sh, valgrind for
# tools/valgrind-transcripts.sh.
set -euo pipefail
packages=(clang libclang-rt-14-dev valgrind)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" </dev/null
