#!/usr/bin/env python3
"""Checks that C++ sources include only the folders their layer may use.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository)

Each folder below server/src and host/src lists the folders it may include from; a file includes its own
folder freely. An include of another folder that is not listed is a wrong-way include, reported with its
file and line. Files directly in src/ (the programs' main) may include any folder. The table itself may hold
no cycle: two folders that may include each other, directly or through others, are one layer in two places.
Some libraries belong to one file or one folder; an include of them elsewhere is reported too. The headers of
the domain show nothing of the store to the layers above: a store/ include or a store type other than
store::Database in one of them is reported with its file and line.
"""
import pathlib
import re
import sys


def read_table(path: pathlib.Path) -> dict:
    """A layer table from its text file: one line "folder: folders it may include", # starts a comment."""
    table = {}
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, colon, targets = line.partition(":")
        if not colon or not folder.strip() or folder.strip() in table:
            raise SystemExit(f"{path}:{number}: expected one line \"folder: folders\" per folder, got {line!r}")
        table[folder.strip()] = set(targets.split())
    for folder, targets in table.items():
        for target in sorted(targets - table.keys()):
            raise SystemExit(f"{path}: {folder} may include {target}, which has no line of its own")
    return table


# The server's table lives beside its sources, where server/CMakeLists.txt reads it too to link one library
# per folder: the include check here and the link check of the build cannot disagree.
SERVER_LAYERS = pathlib.Path(__file__).resolve().parent.parent / "server" / "src" / "layers.txt"

LAYERS = {
    "server/src": read_table(SERVER_LAYERS),
    # In the host, core holds the logic and the interfaces it needs from the operating system (Autostart,
    # CaptureProcess, Notifier, UpdateInstaller) as its ports; platform/linux implements them, and app wires
    # the implementations into core.
    "host/src": {
        "app": {"core", "platform/linux"},
        "core": set(),
        "platform/linux": {"core"},
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# Libraries that only one file may include, so their headers and types do not spread: ICU's Unicode data
# serves the look-alike form of names alone.
LIBRARY_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>/]+)/')
LIBRARY_OWNERS = {"unicode": {"server/src/domain/NameSkeleton.cpp"}}

# Libraries that only one folder may include: Asio and Beast stay in the transport, so everything above it
# sees plain request and response values and compiles without their headers.
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
FOLDER_LIBRARY_OWNERS = {"boost/asio": "server/src/transport", "boost/beast": "server/src/transport"}

# Folders whose headers keep a folder they use out of sight. The domain's .cpp files work on the store, but its
# headers reach api and gateway, which may not know the store: a domain header includes no store/ header and
# names no store type but those listed, which it forward-declares (the services' constructors take the database).
HEADER_HIDDEN = {"server/src/domain": {"store": {"Database"}}}


def folder_library_of(header: str) -> str | None:
    """The folder-owned library that a header such as boost/asio/ip/tcp.hpp or boost/beast.hpp belongs to."""
    for library in FOLDER_LIBRARY_OWNERS:
        if header == library or header.startswith((library + "/", library + ".")):
            return library
    return None


def table_cycles(layers: dict) -> list[str]:
    """One line for each cycle in the tables: a folder that may reach itself through the folders it includes."""
    problems = []
    for base, table in layers.items():
        reported = set()
        for start in sorted(table):
            # Depth-first walk from start; a path back to start is a cycle, reported once by its set of folders.
            stack = [(start, [start])]
            while stack:
                folder, path = stack.pop()
                for target in sorted(table.get(folder, ())):
                    if target == start:
                        members = frozenset(path)
                        if members not in reported:
                            reported.add(members)
                            problems.append(f"{base}: the layer table has a cycle: {' → '.join(path + [start])}")
                    elif target not in path:
                        stack.append((target, path + [target]))
    return problems


def folder_of(relative: str, table: dict) -> str | None:
    """The deepest folder of the table that holds the path, or None for a file outside every folder."""
    parts = relative.split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in table:
            return candidate
    return None


def hidden_in_header(relative: str, number: int, line: str, hidden: dict, table: dict) -> list[str]:
    """What one line of a header shows of the folders its own folder hides: an include of one, or a type of one
    that is not among the few a header may name."""
    problems = []
    match = INCLUDE.match(line)
    if match and folder_of(match.group(1), table) in hidden:
        problems.append(f"{relative}:{number}: a header of {relative.rsplit('/', 1)[0]}/ may not include "
                        f"{folder_of(match.group(1), table)}/ ({match.group(1)}); include it in the .cpp")
        return problems
    code = line.split("//", 1)[0]
    for folder, allowed in hidden.items():
        for name in re.findall(r"\b" + re.escape(folder) + r"::(\w+)", code):
            if name not in allowed:
                problems.append(f"{relative}:{number}: a header of {relative.rsplit('/', 1)[0]}/ may name no "
                                f"{folder} type but {', '.join(folder + '::' + a for a in sorted(allowed))} "
                                f"({folder}::{name})")
    return problems


def check(root: pathlib.Path, layers: dict = LAYERS) -> list[str]:
    problems = table_cycles(layers)
    for base, table in layers.items():
        source_root = root / base
        if not source_root.is_dir():
            continue
        for path in sorted(source_root.rglob("*")):
            if path.suffix not in {".cpp", ".hpp", ".in"}:
                continue
            relative = path.relative_to(source_root).as_posix()
            own = folder_of(relative, table)
            if "/" in relative and own is None:
                problems.append(f"{base}/{relative}: folder is missing from the layer table")
                continue
            hidden = HEADER_HIDDEN.get(f"{base}/{own}", {}) if path.suffix == ".hpp" else {}
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), start=1):
                if hidden:
                    shown = hidden_in_header(f"{base}/{relative}", number, line, hidden, table)
                    if shown:
                        problems.extend(shown)
                        continue
                header = ANY_INCLUDE.match(line)
                owned = folder_library_of(header.group(1)) if header else None
                if owned and f"{base}/{own}" != FOLDER_LIBRARY_OWNERS[owned]:
                    problems.append(f"{base}/{relative}:{number}: only {FOLDER_LIBRARY_OWNERS[owned]}/ "
                                    f"may include <{owned}…> (<{header.group(1)}>)")
                    continue
                library = LIBRARY_INCLUDE.match(line)
                if library and library.group(1) in LIBRARY_OWNERS:
                    if f"{base}/{relative}" not in LIBRARY_OWNERS[library.group(1)]:
                        problems.append(f"{base}/{relative}:{number}: only "
                                        f"{', '.join(sorted(LIBRARY_OWNERS[library.group(1)]))} "
                                        f"may include <{library.group(1)}/…>")
                    continue
                match = INCLUDE.match(line)
                if own is None or not match or "/" not in match.group(1):  # a program's main includes any folder
                    continue
                target = folder_of(match.group(1), table)
                if target is None or target == own or target in table[own]:
                    continue
                problems.append(f"{base}/{relative}:{number}: {own} may not include {target} ({match.group(1)})")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
