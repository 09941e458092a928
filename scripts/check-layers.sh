#!/usr/bin/env bash
# Checks that every folder of the program includes and links only folders of lower layers
# (or itself), and that no files include each other's headers in a circle. An include counts
# in every form the compiler takes: in quotes or angle brackets, indented or spaced
# around the "#", and with a path relative to the including file's folder.
# Usage: check-layers.sh [root of the source tree; this one by default]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
exec python3 - <<'PY'
import os, re, sys

# One line per layer, lowest first; folders on one line do not include one another.
LAYERS = [
    "kernels videoio resources",
    "geometry platform",
    "model",
    "project tracking effects",
    "export",
    "player",
    "layers",
    "main",
]
rank = {folder: i for i, line in enumerate(LAYERS) for folder in line.split()}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">]+)[">]', re.M)

def target_of(source, bracket, name):
    """The path an include names, from the root of the tree. A quoted name is looked for
    beside the including file first, as the compiler does; names in angle brackets are
    looked for from the root only."""
    if bracket == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
        if name.startswith(('./', '../')) or os.path.isfile(beside):
            return beside
    return os.path.normpath(name)

sources = []
for folder in rank:
    for dirpath, _, files in os.walk(folder):
        sources += [os.path.join(dirpath, f) for f in sorted(files) if f.endswith(('.cpp', '.h', '.c'))]

bad = False
edges = {}
for source in sorted(sources):
    folder = source.split(os.sep)[0]
    text = open(source, encoding='utf-8').read()
    for match in INCLUDE.finditer(text):
        bracket, name = match.groups()
        path = target_of(source, bracket, name)
        where = '%s:%d' % (source, text.count('\n', 0, match.start()) + 1)
        if os.sep in path:
            top = path.split(os.sep)[0]
            if top not in rank:
                # Angle brackets name the libraries of the system as well.
                if bracket == '"':
                    print('%s includes an unknown folder: %s' % (where, top))
                    bad = True
            elif top != folder and rank[top] >= rank[folder]:
                print('%s (%s) includes %s, which is not below it' % (where, folder, top))
                bad = True
        # Circles between files, on the graph "file stem -> stem of an included file":
        # a.cpp including b.h while b.cpp includes a.h is one, as are longer chains.
        stem, other = os.path.splitext(source)[0], os.path.splitext(path)[0]
        if other != stem and os.path.isfile(path):
            edges.setdefault(stem, set()).add(other)

# Links follow the same layers: a folder's CMakeLists.txt links only libraries declared by
# itself or by folders below it.
def cmake_texts(folder):
    for dirpath, _, files in os.walk(folder):
        if 'CMakeLists.txt' in files:
            path = os.path.join(dirpath, 'CMakeLists.txt')
            yield path, re.sub(r'#.*', '', open(path, encoding='utf-8').read())
owner = {}
for folder in rank:
    for _, text in cmake_texts(folder):
        for name in re.findall(r'\badd_library\(\s*([\w-]+)', text):
            owner[name] = folder
for folder in rank:
    for path, text in cmake_texts(folder):
        for match in re.finditer(r'\btarget_link_libraries\(\s*[\w-]+([^)]*)\)', text):
            for name in re.findall(r'[\w-]+', match.group(1)):
                other = owner.get(name)
                if other and other != folder and rank[other] >= rank[folder]:
                    line = text.count('\n', 0, match.start()) + 1
                    print('%s:%d (%s) links %s of %s, which is not below it' % (path, line, folder, name, other))
                    bad = True

state = {}
cycles = []
def visit(n, stack):
    state[n] = 1
    stack.append(n)
    for m in sorted(edges.get(n, ())):
        if state.get(m) == 1:
            cycles.append(stack[stack.index(m):] + [m])
        elif m not in state:
            visit(m, stack)
    stack.pop()
    state[n] = 2
sys.setrecursionlimit(10000)
for n in sorted(edges):
    if n not in state:
        visit(n, [])
for c in cycles:
    print('include circle: ' + ' -> '.join(c))
sys.exit(1 if bad or cycles else 0)
PY
