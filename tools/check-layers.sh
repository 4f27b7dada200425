#!/usr/bin/env bash
# Checks that the program's folders depend one way: each folder may include its own headers and those
# of the folders below it, never one above. From the top down:
#   draw -> app -> lifecycle -> console -> numeric -> platform -> errors
# Prints every include that points up, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(errors platform numeric console lifecycle app draw)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
bad=0
for folder in "${layers[@]}"; do
  [ -d "$folder" ] || continue
  own=$(rank "$folder")
  while IFS=: read -r file line target; do
    to=${target%%/*}
    other=$(rank "$to")
    if [ "$other" -gt "$own" ]; then
      echo "$file:$line includes $target: $folder may not depend on $to"
      bad=1
    fi
  done < <(grep -Hn -o -E '^#include "[a-z_]+/[^"]+"' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
           sed -E 's/#include "([^"]+)"/\1/')
done
exit "$bad"
