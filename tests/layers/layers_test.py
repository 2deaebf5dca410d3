#!/usr/bin/env python3
"""The layers, checked on every include of the source tree.

The core's areas and what each builds on are read from core/CMakeLists.txt
(its citra_core_area lines), so that file stays the one place they are
declared; the build already fails on an area included without being linked.
This check adds what the build cannot see: the folders above the core (the
engine never includes cli/ or ui/ headers, cli/ never ui/), the internal
folders of an area (formats/decoders/, measures/kernels/) reached only from
their own area, includes that name their area, and no circle of headers.
Usage: layers_test.py SOURCE_ROOT"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
AREA_LINE = re.compile(r'citra_core_area\((\w+)([^)]*)\)', re.S)

# The folders above the core: what each may include besides its own files.
ABOVE = {
    'engine': {'core'},
    'cli': {'core', 'engine', 'locale'},
    'ui': {'core', 'locale'},
    'app': {'core', 'ui', 'locale'},
    'python': {'core', 'engine'},
    'locale': set(),
}
INTERNAL = ('formats/decoders/', 'measures/kernels/')


def core_areas(root):
    text = open(os.path.join(root, 'core', 'CMakeLists.txt'), encoding='utf-8').read()
    text = '\n'.join(line.split('#')[0] for line in text.splitlines())
    areas = {}
    for name, rest in AREA_LINE.findall(text):
        if name == 'area':  # the function's own definition
            continue
        words = rest.split()
        deps = []
        if 'DEPENDS' in words:
            for word in words[words.index('DEPENDS') + 1:]:
                if word.isupper():
                    break
                deps.append(word)
        areas[name] = set(deps)
    return areas


def sources(root, top):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root), open(path, encoding='utf-8').read()


def problems(root):
    areas = core_areas(root)
    headers = {}
    for folder, _, files in os.walk(os.path.join(root, 'core')):
        for name in files:
            if name.endswith('.h'):
                headers[name] = os.path.relpath(os.path.join(folder, name), os.path.join(root, 'core'))
    found = []
    graph = {}
    for top in ['core'] + list(ABOVE):
        for path, text in sources(root, top):
            parts = path.split('/')
            area = parts[1] if top == 'core' else None
            for include in INCLUDE.findall(text):
                first = include.split('/')[0]
                if first in areas:
                    target = include
                    graph.setdefault(path, set()).add('core/' + include)
                    if top == 'core':
                        if first != area and first not in closure(areas, area):
                            found.append(f'{path}: includes {include}, but {area} does not build on {first}')
                    elif 'core' not in ABOVE[top]:
                        found.append(f'{path}: {top}/ may not include the core ({include})')
                    if include.startswith(INTERNAL) and area != first:
                        found.append(f'{path}: {include} is internal to {first}')
                    continue
                if include.startswith('../'):
                    continue
                if os.path.basename(include) in headers and '/' not in include:
                    found.append(f'{path}: includes "{include}" without its area '
                                 f'("{headers[include]}")')
                for other in ABOVE:
                    if other != top and (include.startswith(other + '/') and other not in ABOVE[top]):
                        found.append(f'{path}: {top}/ may not include {other}/ ({include})')
                if top != 'core':
                    local = os.path.join(os.path.dirname(path), include)
                    graph.setdefault(path, set()).add(os.path.normpath(local))
            if top != 'core':
                for other in ABOVE:
                    if other == top or other in ABOVE[top]:
                        continue
                    for include in INCLUDE.findall(text):
                        if '/' in include:
                            continue
                        if os.path.exists(os.path.join(root, other, include)) and not \
                                os.path.exists(os.path.join(root, top, include)) and not \
                                os.path.exists(os.path.join(os.path.dirname(os.path.join(root, path)), include)):
                            found.append(f'{path}: includes {other}/{include}')
    found += circles(graph)
    return found


def closure(areas, area):
    seen, todo = set(), list(areas.get(area, ()))
    while todo:
        a = todo.pop()
        if a not in seen:
            seen.add(a)
            todo += areas.get(a, ())
    return seen


def circles(graph):
    """Headers that include themselves through others."""
    headers = {k: {v for v in vs if v.endswith('.h')} for k, vs in graph.items() if k.endswith('.h')}
    state, stack, found = {}, [], []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(headers.get(node, ())):
            if state.get(nxt) == 1:
                found.append('include circle: ' + ' -> '.join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(headers):
        if node not in state:
            visit(node)
    return found


if __name__ == '__main__':
    found = problems(os.path.abspath(ROOT))
    for line in found:
        print(line)
    if not found:
        print('every include keeps to the layers')
    sys.exit(1 if found else 0)
