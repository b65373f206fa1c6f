#!/usr/bin/env python3
"""Fails on an #include that goes against the folder order of cmake/layers.txt.

A quoted include names the file beside the including one, or else any file of the tree whose
path ends with the included name (how the include directories find it). The include is sound
when one of the files it can name lies in the includer's own folder or in a folder above it;
otherwise each one is reported with the rule it breaks.
"""
import collections
import os
import re
import subprocess
import sys

SOURCE = re.compile(r'\.(h|hh|hpp|c|cc|cpp|inc)$')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read_layers(path):
    """{section: {folder: level}} from the layers file; the first line of a section is level 0."""
    sections = {}
    current = None
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('['):
                current = sections.setdefault(line.strip('[]'), {})
                level = 0
                continue
            if current is None:
                sys.exit(f'{path}:{number}: a folder line before any [section]')
            for folder in line.split():
                if folder in current:
                    sys.exit(f'{path}:{number}: {folder} is listed twice')
                current[folder] = level
            level += 1
    return sections


def platform_folder(path):
    """The platform folder of a path under platform/, or None for the platform's own files."""
    parts = path.split('/')
    if len(parts) > 3 and parts[1] == 'src':
        return parts[2]
    if len(parts) > 4 and parts[1] == 'include' and parts[2] == 'platform':
        return parts[3]
    if len(parts) > 2 and parts[1] not in ('src', 'include'):
        return parts[1]
    return None


def units(path):
    """(section, folder) pairs a file belongs to, outermost first."""
    parts = path.split('/')
    if len(parts) < 2:
        return []
    found = [('top', parts[0])]
    if parts[0] == 'platform':
        folder = platform_folder(path)
        if folder is not None:
            found.append(('platform', folder))
    return found


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    layers_path = os.path.join(root, 'cmake', 'layers.txt')
    layers = read_layers(layers_path)
    listed = subprocess.run(['git', 'ls-files', '--cached', '--others', '--exclude-standard'], cwd=root,
                            check=True, capture_output=True, text=True).stdout.split('\n')
    files = [f for f in listed if SOURCE.search(f) and os.path.isfile(os.path.join(root, f))]
    known = set(files)
    by_suffix = collections.defaultdict(list)
    for f in files:
        parts = f.split('/')
        for i in range(len(parts)):
            by_suffix['/'.join(parts[i:])].append(f)

    problems = []
    unlisted = set()
    for section, order in layers.items():
        for f in files:
            for s, folder in units(f):
                if s == section and folder not in order:
                    unlisted.add((section, folder))

    def allowed(src, dst):
        """None when src may include dst, else the reason it may not."""
        for (section, a), (_, b) in zip(units(src), units(dst)):
            if a == b:
                continue  # the same folder: look one level closer
            order = layers.get(section, {})
            if a not in order or b not in order:
                return None  # reported as unlisted
            if order[b] < order[a]:
                return None
            return f'{section} folder {a} may not include {b}'
        return None

    for src in files:
        with open(os.path.join(root, src), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(src), name))
            candidates = [beside] if beside in known else by_suffix.get(name.lstrip('./'), [])
            if not candidates:
                continue  # a system or generated header
            reasons = [allowed(src, c) for c in candidates]
            if all(reasons):
                line = text.count('\n', 0, match.start()) + 1
                problems.append(f'{src}:{line}: includes {candidates[0]}: {reasons[0]}')

    for section, folder in sorted(unlisted):
        problems.append(f'cmake/layers.txt: the {section} folder {folder} has no place in [{section}]')
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the order of cmake/layers.txt')
        return 1
    print(f'layers: {len(files)} files follow cmake/layers.txt')
    return 0


if __name__ == '__main__':
    sys.exit(main())
