#!/usr/bin/env python3
"""Runs clang-tidy over the named sources' translation units, one process per unit on every core.

A unit that comes out clean is remembered outside the clone, under
${XDG_CACHE_HOME:-~/.cache}/selvanite/clang-tidy (or SELV_CLANG_TIDY_CACHE), by a hash of everything
its result depends on: clang-tidy's version, the .clang-tidy files, the header filter, the unit's compile
command and the text of every file it reads (the build's recorded dependencies, or else the unit
preprocessed with its comments). The clone's own path is left out of the hash, so a clone at another
path finds the same entries. An unchanged unit is not analysed again; one with findings always is, so
its findings are printed on every run. An entry is written whole or not at all and read back whole: a
missing or damaged one only means the unit is analysed again.

Each finding is printed once (a header's finding is reported by every unit that includes it), with
file, line and check; the exit status is 1 when there is any finding or a unit failed to parse.
"""

import argparse
import concurrent.futures
import functools
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Debian 12's clang-tidy (14), or the one SELV_CLANG_TIDY names.
CLANG_TIDY = os.environ.get("SELV_CLANG_TIDY", "clang-tidy")

# clang-tidy 14 (Debian 12's) knows C++23 only as c++2b; GCC's own warning switches are nothing to it.
EXTRA_ARGS = ["-std=c++2b", "-Wno-unknown-warning-option"]


def expected_for_clang14(compiler, folder):
    """A copy of libstdc++'s <expected> that clang 14 can read, in a folder searched before the real one.

    libstdc++ 12 hides <expected> unless __cpp_concepts >= 202002 (clang 14 reports 201907), and declares
    each copy/move constructor and destructor twice: defaulted (trivial) and user-provided, told apart by
    constraints on triviality, which clang 14 ignores for special members (it keeps the first and deletes
    it). The copy keeps one user-provided declaration of each, with the triviality conditions removed:
    the same behaviour, only never trivial (a check that spares trivially copyable types would also
    flag copies of an expected whose value and error are both trivially copyable).
    """
    probe = subprocess.run(
        [compiler, "-std=c++23", "-x", "c++", "-M", "-"], input="#include <expected>\n", capture_output=True, text=True
    )
    original = next((Path(w) for w in probe.stdout.split() if w.endswith("/expected")), None)
    if original is None:
        return []
    text = original.read_text()
    edits = [
        (r"__cplusplus > 202002L && __cpp_concepts >= 202002L", "__cplusplus > 202002L"),
        (r"\n[ \t]*(constexpr )?(expected\((const )?expected&&?\)|~expected\(\)) = default;", ""),
        (r"\s*&&\s*\(!is_trivially_\w+_v<_\w+>(\s*\|\|\s*!is_trivially_\w+_v<_\w+>)*\)", ""),
        (r"\s*requires \(!is_trivially_destructible_v<_\w+>\)(\s*\|\|\s*\(!is_trivially_destructible_v<_\w+>\))?", ""),
    ]
    for pattern, replacement in edits:
        text, count = re.subn(pattern, replacement, text)
        if count == 0:  # another libstdc++: its <expected> needs no copy, or a new one
            return []
    folder.mkdir(exist_ok=True)
    copy = folder / "expected"
    if not copy.exists() or copy.read_text() != text:
        copy.write_text(text)
    return [f"-isystem{folder}"]


DIAGNOSTIC = re.compile(r"^(?P<file>[^\s:][^:]*):(?P<line>\d+):(?P<col>\d+): (?P<kind>warning|error): ")
NOISE = re.compile(
    r"^(\d+ (warnings?|errors?)( and \d+ errors?)? generated\.|Suppressed \d+ warnings|Use -header-filter="
    r"|Error while processing |Found compiler errors?)"
)


def posix_escape(text):
    return re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", text)


def compile_args(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def preprocess_command(args):
    """The compile command turned into one that prints the preprocessed unit and writes nothing."""
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD") or arg.startswith("-o"):
            continue
        else:
            out.append(arg)
    return out + ["-E"]


def ninja_deps(build):
    """Each object's inputs as the last build recorded them (its source first), for the objects whose
    record is still valid; empty when ninja cannot tell."""
    result = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True)
    deps, current = {}, None
    for line in result.stdout.splitlines():
        if not line.startswith(" "):
            target, _, status = line.partition(": #deps")
            current = deps.setdefault(target, []) if "(VALID)" in status else None
        elif current is not None and line.strip():
            path = line.strip()
            current.append(path if os.path.isabs(path) else str((build / path).resolve()))
    return deps


def ninja_dependants(deps, headers):
    """The sources whose objects include any of the headers."""
    wanted = {str(Path(h).resolve()) for h in headers}
    return {inputs[0] for inputs in deps.values() if inputs and wanted.intersection(inputs[1:])}


UNITY_SOURCE = re.compile(r"/Unity/unity_[^/]*\.cxx$")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def per_source(database):
    """The compile commands with each batch of a unity build (one generated file that includes
    several sources) replaced by one command per source: the batch's flags, that source alone. The
    object stays the batch's, whose recorded inputs cover the source's. Also each batch's sources and
    its own command."""
    entries, batches = [], {}
    for entry in database:
        path = str((Path(entry["directory"]) / entry["file"]).resolve())
        if not UNITY_SOURCE.search(path):
            entries.append(entry)
            continue
        try:
            members = UNITY_INCLUDE.findall(Path(path).read_text())
        except OSError:
            members = []
        batches[path] = ([str(Path(m).resolve()) for m in members], entry)
        entries.append(entry)
        args = compile_args(entry)
        for member in members:
            one = {k: v for k, v in entry.items() if k not in ("command", "arguments", "file")}
            one["file"] = member
            one["arguments"] = [member if a == entry["file"] or a == path else a for a in args]
            entries.append(one)
    return entries, batches


def object_of(args):
    return next((args[i + 1] for i, a in enumerate(args[:-1]) if a == "-o"), None)


def split_findings(text):
    """The output's diagnostics, each with its notes and source excerpt, as blocks of lines."""
    blocks, current = [], None
    for line in text.splitlines():
        if NOISE.match(line):
            continue
        if DIAGNOSTIC.match(line):
            current = [line]
            blocks.append(current)
        elif current is not None:
            current.append(line)
        elif line.strip():
            blocks.append([line])
    return blocks


def cache_folder():
    explicit = os.environ.get("SELV_CLANG_TIDY_CACHE")
    if explicit:
        return Path(explicit)
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "selvanite" / "clang-tidy"


CLEAN = b"clean\n"


def remembered_clean(entry):
    """Whether the cache entry records a clean unit; a missing, unreadable or damaged one does not."""
    try:
        return entry.read_bytes() == CLEAN + entry.name.encode() + b"\n"
    except OSError:
        return False


def remember_clean(entry):
    """Writes the entry whole, through a file renamed into place; a failure only loses the entry."""
    try:
        entry.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.NamedTemporaryFile(dir=entry.parent, prefix=".tmp-", delete=False) as out:
            out.write(CLEAN + entry.name.encode() + b"\n")
        os.replace(out.name, entry)
    except OSError:
        try:
            os.unlink(out.name)
        except (OSError, UnboundLocalError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--header-filter", required=True)
    parser.add_argument("--changed", action="store_true", help="the sources are those changed since main")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--times", type=int, default=0, help="print the N units that took longest")
    parser.add_argument("sources", nargs="*")
    options = parser.parse_args()
    root = Path(__file__).resolve().parent.parent
    build = options.build.resolve()

    sources = {str((root / s).resolve()) for s in options.sources}
    header_filter = options.header_filter
    deps = ninja_deps(build)
    database, batches = per_source(json.loads((build / "compile_commands.json").read_text()))
    if options.changed:
        headers = sorted(s for s in sources if s.endswith(".h"))
        for dependant in ninja_dependants(deps, headers):
            sources.update(batches[dependant][0] if dependant in batches else [dependant])
        # Only the changed headers report; a unit including an unchanged one leaves it to a full run.
        header_filter = "^(" + "|".join(posix_escape(h) for h in headers) + ")$" if headers else "^$"

    # clang-tidy reads each source's command from a database of its own, one command per source.
    commands = build / "clang-tidy-commands"
    commands.mkdir(exist_ok=True)
    (commands / "compile_commands.json").write_text(json.dumps(database))
    # A batch is read as the one unit it is built as: the system headers (gtest, gmock, GTK, WebKit,
    # nlohmann), whose declarations every check walks, are read once for the batch rather than once
    # per source, which takes most of the lint's time. The checks report in every file the header
    # filter takes, which takes every source. The path-sensitive analysis (clang-analyzer-*) looks only
    # at the unit's own file: for the program's sources it runs on each source alone, and the batch
    # runs everything else; the tests' checks leave it out. A check that reads only its own file (an
    # include missing) is the compiler's business: the batch is what the compiler builds. Checking
    # only the changed files, or a source outside the batches, reads sources alone with every check.
    # A unit is a file and what it adds to the configuration's checks.
    tests = root / "tests"
    analysis = "clang-analyzer-*"
    batched = set()
    units = {}
    by_path = {}  # each source's first command
    for entry in database:
        by_path.setdefault(str((Path(entry["directory"]) / entry["file"]).resolve()), entry)
    if not options.changed:
        for batch, (members, entry) in batches.items():
            if not members or not sources.intersection(members):
                continue
            batched.update(members)
            if all(Path(m).is_relative_to(tests) for m in members):
                units[(batch, "")] = entry
            else:
                units[(batch, "-" + analysis)] = entry
                for member in members:
                    units[(member, "-*," + analysis)] = by_path[member]
    for path, entry in by_path.items():
        if path in sources and (path, "") not in units and path not in batched:
            units[(path, "")] = entry
    # A batch lives in the build folder, where clang-tidy looks for its configuration: each folder's
    # .clang-tidy goes to the same place there, so a batch of tests is checked as its tests are.
    for config in subprocess.run(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.clang-tidy", ".clang-tidy"],
        cwd=root, capture_output=True, text=True, check=True
    ).stdout.split():
        mirrored = build / config
        mirrored.parent.mkdir(parents=True, exist_ok=True)
        mirrored.write_text((root / config).read_text())

    version = subprocess.run([CLANG_TIDY, "--version"], capture_output=True, text=True, check=True).stdout
    extra_args = list(EXTRA_ARGS)
    major = re.search(r"version (\d+)", version)
    if major and int(major.group(1)) < 19:  # clang 19 reads libstdc++'s <expected> as it is
        extra_args += expected_for_clang14(compile_args(database[0])[0], build / "clang-tidy-include")
    configs = "".join(
        f"{p}\n{(root / p).read_text()}"
        for p in subprocess.run(
            ["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.clang-tidy", ".clang-tidy"],
            cwd=root, capture_output=True, text=True, check=True
        ).stdout.split()
    )
    runner = Path(__file__).read_text()
    # The clone's path, wherever it appears (commands, recorded inputs, preprocessor line markers), is
    # hashed as one placeholder: a clone elsewhere with the same files has the same keys.
    here = str(root).encode()

    def relocatable(data):
        return data.replace(here, b"<clone>")

    settled = hashlib.sha256(
        relocatable(f"{version}\0{configs}\0{header_filter}\0{extra_args}\0{runner}".encode())
    ).digest()
    cache = cache_folder()

    @functools.lru_cache(maxsize=None)
    def file_digest(path):
        # A batch of a unity build names its sources by their full path: relocated like the rest.
        try:
            return hashlib.sha256(relocatable(Path(path).read_bytes())).digest()
        except OSError:
            return None

    def unit_key(entry, args):
        """The cache entry of a unit: its command and the raw text of every file it reads (comments
        too: a NOLINT taken out must bring its finding back). The inputs come from the build's record
        when it is valid, else from preprocessing the unit with its comments kept."""
        digest = hashlib.sha256(settled)
        digest.update(relocatable(json.dumps([entry["directory"], entry["file"], args]).encode()) + b"\0")
        inputs = deps.get(object_of(args) or "")
        if inputs:
            for path in inputs:
                content = file_digest(path)
                if content is None:
                    break
                digest.update(relocatable(path.encode()) + b"\0" + content)
            else:
                key = digest.hexdigest()
                return cache / key[:2] / key
        pre = subprocess.run(preprocess_command(args) + ["-C"], cwd=entry["directory"], capture_output=True)
        if pre.returncode != 0:
            return None
        digest.update(b"preprocessed\0" + relocatable(pre.stdout))
        key = digest.hexdigest()
        return cache / key[:2] / key

    def lint(unit):
        path, checks = unit
        entry = units[unit]
        key = unit_key(entry, compile_args(entry) + ([f"--checks={checks}"] if checks else []))
        if key is not None and remembered_clean(key):
            return path, True, 0, "", 0.0
        command = [CLANG_TIDY, "--quiet", "-p", str(commands), f"--header-filter={header_filter}"]
        command += [f"--checks={checks}"] if checks else []
        command += [f"--extra-arg={a}" for a in extra_args] + [path]
        started = time.monotonic()
        tidy = subprocess.run(command, capture_output=True, text=True)
        took = time.monotonic() - started
        output = tidy.stdout + tidy.stderr
        if path in batches:
            # The batch's own file is the build's: its includes of sources are how batches are made.
            made = [b for b in split_findings(output) if b[0].startswith(path + ":") and "[bugprone-suspicious-include" in b[0]]
            output = "\n".join("\n".join(b) for b in split_findings(output) if b not in made)
            if tidy.returncode != 0 and not any(DIAGNOSTIC.match(l) for l in output.splitlines()):
                tidy.returncode = 0
        clean = tidy.returncode == 0 and not any(DIAGNOSTIC.match(l) for l in output.splitlines())
        if clean and key is not None:
            remember_clean(key)
        return path, False, tidy.returncode, output, took

    cached = 0
    failed = []
    seen = set()
    findings = []
    times = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        running = [pool.submit(lint, unit) for unit in sorted(units, key=lambda u: ("/tests/" in u[0], u))]
        for done in concurrent.futures.as_completed(running):
            path, from_cache, code, output, took = done.result()
            times.append((took, path))
            cached += from_cache
            blocks = split_findings(output)
            if code != 0 or any(DIAGNOSTIC.match(b[0]) for b in blocks):
                failed.append(path)
            for block in blocks:
                if block[0] not in seen:
                    seen.add(block[0])
                    findings.append(block)
                    print("\n".join(block), flush=True)
    count = sum(1 for b in findings if DIAGNOSTIC.match(b[0]))
    print(
        f"clang-tidy: {len(units)} translation units ({cached} unchanged since a clean run), "
        f"{count} findings",
        file=sys.stderr,
    )
    for took, path in sorted(times, reverse=True)[: options.times]:
        print(f"  {took:7.1f} s  {os.path.relpath(path, root)}", file=sys.stderr)
    if failed:
        print("units with findings or errors:", *(os.path.relpath(p, root) for p in sorted(failed)), sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
