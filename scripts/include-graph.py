#!/usr/bin/env python3
"""Which subsystem includes which, read from the #include lines as the compiler resolves them.

    scripts/include-graph.py [--build build] [--dot FILE] [--all] [--check]

Every quoted include is looked up as the compiler would: beside the including file, then along the
-I folders its translation unit is compiled with (from compile_commands.json; a header takes the
folders of a translation unit in its own folder). Only files of this tree count.

A subsystem is a folder one level under a library (maildoc/write, engine/store, tests/maildoc_read);
a library without such folders (host, config) is one subsystem. Prints the edges between
subsystems with the number of include lines behind each, then every cycle.

--check exits non-zero when a product subsystem is part of a cycle, or an include goes against the
layer order (see LAYERS), or the component reaches past the engine's public headers.
"""
import argparse
import json
import os
import re
import shlex
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Library -> the libraries it may include. Folders inside one library may include each other as
# long as that makes no cycle.
LAYERS = {
    'host': {'maildoc/shell/exports/', 'suite', 'config'},
    'maildoc': {'suite', 'engine/include', 'config'},
    'suite': {'config'},
    'engine': {'config'},
    'config': set(),
}
PRODUCT = ('host', 'maildoc', 'suite', 'engine', 'config')
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.c', '.cc')


def subsystem(rel):
    """engine/store/CMailStore.cpp -> engine/store; host/src/X.cpp -> host."""
    parts = rel.split('/')
    lib = parts[0]
    if lib in ('host', 'config'):
        return lib
    if len(parts) > 2:
        return lib + '/' + parts[1]
    return lib


def library(sub):
    if sub == 'suite/config':
        return 'config'  # where the configuration library lived before it moved to the bottom
    return sub.split('/')[0]


def include_dirs_by_file(build):
    """Absolute source path -> its -I folders in order, from the compilation database."""
    path = os.path.join(build, 'compile_commands.json')
    with open(path) as f:
        db = json.load(f)
    dirs = {}
    for entry in db:
        args = entry.get('arguments') or shlex.split(entry['command'])
        found = []
        it = iter(range(len(args)))
        for i in it:
            a = args[i]
            if a == '-I' and i + 1 < len(args):
                found.append(args[i + 1])
                next(it, None)
            elif a.startswith('-I'):
                found.append(a[2:])
        src = os.path.normpath(os.path.join(entry['directory'], entry['file']))
        dirs[src] = [os.path.normpath(os.path.join(entry['directory'], d)) for d in found]
    return dirs


def tree_files():
    skip = {'.git', 'tmp'}
    for top in sorted(os.listdir(ROOT)):
        if top in skip or top.startswith('build') or not os.path.isdir(os.path.join(ROOT, top)):
            continue
        for d, subdirs, files in os.walk(os.path.join(ROOT, top)):
            subdirs[:] = sorted(s for s in subdirs if s not in skip)
            for name in sorted(files):
                if name.endswith(SOURCE_EXT):
                    yield os.path.join(d, name)


def header_dirs(path, dirs):
    """A header is compiled with the flags of a translation unit beside it, or nearest above it;
    a folder of headers only (a library's include folder, tests/common) with the folders of every
    translation unit of its library."""
    d = os.path.dirname(path)
    while d.startswith(ROOT) and d != ROOT:
        for src, flags in dirs.items():
            if os.path.dirname(src) == d:
                return flags
        d = os.path.dirname(d)
    rel = os.path.relpath(path, ROOT).split('/')
    prefix = os.path.join(ROOT, *rel[:2 if rel[0] == 'suite' else 1]) + '/'
    union = []
    for src, flags in dirs.items():
        if src.startswith(prefix):
            union += [f for f in flags if f not in union]
    return union


def build_graph(build):
    dirs = include_dirs_by_file(build)
    by_dir_cache = {}
    edges = defaultdict(list)  # (from, to) -> ["file: include", ...]
    unresolved = []
    for path in tree_files():
        if path in dirs:
            search = dirs[path]
        else:
            key = os.path.dirname(path)
            if key not in by_dir_cache:
                by_dir_cache[key] = header_dirs(path, dirs)
            search = by_dir_cache[key]
        with open(path, errors='replace') as f:
            text = f.read()
        rel = os.path.relpath(path, ROOT)
        for inc in INCLUDE_RE.findall(text):
            target = None
            for d in [os.path.dirname(path)] + search:
                cand = os.path.normpath(os.path.join(d, inc))
                if os.path.isfile(cand):
                    target = cand
                    break
            if target is None:
                unresolved.append(f'{rel}: "{inc}"')
                continue
            trel = os.path.relpath(target, ROOT)
            if trel.startswith('..') or trel.startswith('build'):
                continue  # generated or outside the tree
            a, b = subsystem(rel), subsystem(trel)
            if a != b:
                edges[(a, b)].append((rel, inc, trel))
    return edges, unresolved


def cycles_of(nodes, adj):
    """Elementary cycles (each once, from its smallest node), and the strongly connected parts."""
    index, low, on, stack, sccs, counter = {}, {}, set(), [], [], [0]

    def strong(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(adj.get(v, ())):
            if w not in index:
                strong(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                sccs.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            strong(v)
    found = []
    for part in sccs:
        members = set(part)
        for start in part:
            def walk(v, path):
                for w in sorted(adj.get(v, ())):
                    if w not in members or w < start:
                        continue
                    if w == start:
                        found.append(path[:])
                    elif w not in path:
                        path.append(w)
                        walk(w, path)
                        path.pop()
            walk(start, [start])
    return found, sccs


def allowed(a, b, targets=()):
    """May subsystem a include subsystem b (through these files)?"""
    la, lb = library(a), library(b)
    if la == lb or la not in LAYERS:
        return True
    if lb in LAYERS[la] or b in LAYERS[la]:
        return True
    # A folder of another library named with a trailing slash: only the files in it.
    folders = [f for f in LAYERS[la] if f.endswith('/')]
    return bool(targets) and bool(folders) and all(any(t.startswith(f) for f in folders) for t in targets)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--build', default=os.path.join(ROOT, 'build'))
    p.add_argument('--dot', help='also write the graph as a dot file')
    p.add_argument('--all', action='store_true', help='tests, bench and fuzz too, not only the product')
    p.add_argument('--why', action='store_true', help='list the include lines behind each edge')
    p.add_argument('--check', action='store_true')
    args = p.parse_args()

    edges, unresolved = build_graph(args.build)
    if not args.all:
        edges = {k: v for k, v in edges.items() if library(k[0]) in PRODUCT and library(k[1]) in PRODUCT}
    adj = defaultdict(set)
    nodes = set()
    for a, b in edges:
        adj[a].add(b)
        nodes |= {a, b}
    cycles, sccs = cycles_of(nodes, adj)

    print(f'{"from":<28} {"to":<28} includes')
    for (a, b), why in sorted(edges.items()):
        mark = '' if allowed(a, b, [w[2] for w in why]) else '   <- against the layers'
        print(f'{a:<28} {b:<28} {len(why):>8}{mark}')
        if args.why:
            for rel, inc, _ in why:
                print(f'    {rel}: "{inc}"')
    print(f'\n{len(edges)} edges between {len(nodes)} subsystems, '
          f'{sum(len(v) for v in edges.values())} include lines')
    print(f'{len(cycles)} cycles in {len(sccs)} tangles')
    for part in sccs:
        print('  tangle: ' + ' '.join(part))
    for c in cycles:
        print('  cycle:  ' + ' -> '.join(c + [c[0]]))
    if unresolved:
        print(f'\n{len(unresolved)} includes resolve to no file of the tree (system or generated headers):',
              file=sys.stderr)

    if args.dot:
        with open(args.dot, 'w') as f:
            f.write('digraph includes {\n  rankdir=TB; node [shape=box];\n')
            for (a, b), why in sorted(edges.items()):
                in_cycle = any(a in part and b in part for part in sccs)
                style = ' [color=red]' if in_cycle or not allowed(a, b, [w[2] for w in why]) else ''
                f.write(f'  "{a}" -> "{b}" [label={len(why)}]{style};\n')
            f.write('}\n')

    if args.check:
        bad = [f'{a} -> {b}' for (a, b), why in edges.items()
               if library(a) in PRODUCT and not allowed(a, b, [w[2] for w in why])]
        product_cycles = [c for c in cycles if all(library(n) in PRODUCT for n in c)]
        if bad or product_cycles:
            for b in sorted(bad):
                print('against the layers: ' + b, file=sys.stderr)
            for c in product_cycles:
                print('cycle: ' + ' -> '.join(c + [c[0]]), file=sys.stderr)
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
