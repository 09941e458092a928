#!/usr/bin/env bash
# Checks that every folder of the program includes only folders of lower layers (or
# itself), and that no two files of a folder include each other's headers in a circle.
set -euo pipefail
cd "$(dirname "$0")/.."
# One line per layer, lowest first; folders on one line do not include one another.
layers=(
  "kernels videoio resources"
  "geometry platform"
  "model"
  "project tracking effects"
  "export"
  "player"
  "layers"
  "main"
)
declare -A rank
for i in "${!layers[@]}"; do
  for f in ${layers[$i]}; do rank[$f]=$i; done
done
bad=0
for folder in "${!rank[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$line")
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+x}" ]; then
      echo "$file includes an unknown folder: $target"; bad=1
    elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$file ($folder) includes $target, which is not below it"; bad=1
    fi
  done < <(grep -rnE '^#include "[a-z]+/' "$folder" --include='*.h' --include='*.cpp' --include='*.c' || true)
done
# Circles between the files of one folder: a.cpp includes b.h while b.cpp includes a.h,
# or longer chains, found on the graph "file stem -> stem of an included header".
python3 - <<'PY' || bad=1
import os, re, sys
edges = {}
for folder in sorted(os.listdir('.')):
    if not os.path.isdir(folder) or folder in ('tests', 'bench', 'build', 'po', 'scripts', 'cmake') or folder.startswith('.') or folder.startswith('build'):
        continue
    for dirpath, _, files in os.walk(folder):
        for f in files:
            if not f.endswith(('.cpp', '.h', '.c')):
                continue
            path = os.path.join(dirpath, f)
            stem = os.path.splitext(path)[0]
            for inc in re.findall(r'^#include "([^"]+)"', open(path, encoding='utf-8').read(), re.M):
                other = os.path.splitext(inc)[0]
                if other != stem and os.path.exists(inc):
                    edges.setdefault(stem, set()).add(other)
state = {}
cycle = []
def visit(n, stack):
    state[n] = 1
    stack.append(n)
    for m in sorted(edges.get(n, ())):
        if state.get(m) == 1:
            cycle.append(stack[stack.index(m):] + [m])
        elif m not in state:
            visit(m, stack)
    stack.pop()
    state[n] = 2
sys.setrecursionlimit(10000)
for n in sorted(edges):
    if n not in state:
        visit(n, [])
for c in cycle:
    print('include circle: ' + ' -> '.join(c))
sys.exit(1 if cycle else 0)
PY
exit $bad
