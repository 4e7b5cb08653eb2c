#!/usr/bin/env python3
"""Fails when the code folders include each other in a cycle.

Reads every `#include "folder/..."` line of the code folders (tests, bench
and tools aside) and builds the graph of folder -> included folder. Each
folder must include only folders below it, so the graph has no cycle; for
every cycle found, the script prints the folders around it and, for each
step, an include that makes it.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SKIP = {"tests", "bench", "tools", "assets", "scripts", "cmake", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*"')
SOURCES = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc", ".in"}


def code_folders():
    return sorted(p.name for p in ROOT.iterdir()
                  if p.is_dir() and not p.name.startswith(".") and p.name not in SKIP
                  and not p.name.startswith("build"))


def edges(folders):
    """(from, to) -> [(file, line number, text)] for includes between folders."""
    found = {}
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in folders and match.group(1) != folder:
                    found.setdefault((folder, match.group(1)), []).append(
                        (path.relative_to(ROOT), number, line.strip()))
    return found


def shortest_cycle(graph, start):
    """The shortest path of folders from start back to start, or None."""
    paths = {target: [start, target] for target in sorted(graph.get(start, ()))}
    queue = list(paths)
    seen = set(queue)
    while queue:
        node = queue.pop(0)
        if node == start:
            return paths[node]
        for target in sorted(graph.get(node, ())):
            if target not in seen:
                seen.add(target)
                paths[target] = paths[node] + [target]
                queue.append(target)
    return None


def main():
    folders = code_folders()
    found = edges(folders)
    graph = {}
    for source, target in found:
        graph.setdefault(source, set()).add(target)
    cycles = []
    for folder in folders:
        cycle = shortest_cycle(graph, folder)
        if cycle and not any(set(cycle) == set(known) for known in cycles):
            cycles.append(cycle)
    if not cycles:
        print(f"folder includes: no cycle among {len(folders)} folders ({len(found)} folder edges)")
        return 0
    for cycle in cycles:
        print("folder include cycle: " + " -> ".join(cycle))
        for source, target in zip(cycle, cycle[1:]):
            sites = found[(source, target)]
            path, number, text = sites[0]
            more = f" (and {len(sites) - 1} more)" if len(sites) > 1 else ""
            print(f"  {path}:{number}: {text}{more}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
