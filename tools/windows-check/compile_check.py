#!/usr/bin/env python3
"""Compiles the Qt side of the Windows build with MinGW-w64 and checks what it would link.

There is no Qt for Windows here, but Qt's headers serve both systems: the translation units
of each link unit (see link_units.json, written by CMake) are taken from this build's
compile_commands.json, turned into MinGW commands for a 64-bit Windows target and compiled
with -Werror through ninja (so a second run only recompiles what changed). Any output of the
compiler fails the check.

Then each unit's undefined symbols must be provided by its own objects, the C and C++ run
time, the Win32 libraries its targets declare, the exports of our shared libraries it links,
or the exports of the libraries it links (Qt and the like) as the Linux build has them. Linux
and Windows mangle size_t and friends differently (LP64 against LLP64), so those are
compared by their demangled names with the widths taken out.
"""
import argparse
import json
import os
import re
import shlex
import struct
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

# Qt's defines for its MinGW target.
WINDOWS_DEFINES = ["UNICODE", "_UNICODE", "WIN32", "WIN64", "_WIN64", "MINGW_HAS_SECURE_API=1"]
# Headers (folders and files) the Linux build finds in /usr/include itself. That folder must
# never reach the MinGW search path (glibc's headers would shadow MinGW's), so these come
# through links.
LINKED_HEADERS = ["boost", "nlohmann", "qt6keychain", "simdjson.h"]
# Header folders that Debian splits between /usr/include and its multiarch folder: a folder of
# links to the files of both.
MERGED_HEADER_FOLDERS = ["openssl"]
# Qt's private headers carry the configuration of the Qt they come with: Linux's includes
# <alloca.h>, where Qt for Windows, configured for MinGW, includes <malloc.h>.
PRIVATE_HEADER_SHIMS = {"alloca.h": "#include <malloc.h>\n"}
# What MinGW's g++ links by default, besides the Win32 libraries a target declares. user32,
# shell32 and advapi32 are left out on purpose: a target that calls them must say so.
RUNTIME_LIBRARIES = ["stdc++", "gcc", "gcc_eh", "mingw32", "mingwex", "msvcrt", "moldname",
                     "kernel32", "pthread"]
# Qt exports that only a build for a system without ELF has: rcc's output calls this function
# there, and reads a data symbol on Linux.
NON_ELF_QT_EXPORTS = {"_Z20qResourceFeatureZstdv"}
# Linux run-time libraries that the MinGW run time replaces.
LINUX_RUNTIME = re.compile(r"^(libc|libm|libstdc\+\+|libgcc_s|ld-linux.*)\.so")


def fail(message):
    print(f"windows compile check: {message}", file=sys.stderr)
    sys.exit(1)


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


# --- compiling -------------------------------------------------------------------------------

def windows_command(entry, compiler, links):
    """The MinGW form of one compile_commands.json entry: (source, object, arguments)."""
    arguments = shlex.split(entry["command"])[1:]
    source = output = None
    kept = []
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        value = arguments[i + 1] if i + 1 < len(arguments) else None
        if argument == "-o":
            output, i = value, i + 2
            continue
        if argument == "-c":
            source, i = value, i + 2
            continue
        if argument in ("-isystem", "-I") and value is not None:
            # Linux's mkspec and /usr/include itself have no place in a Windows build.
            if value != "/usr/include" and "/mkspecs/" not in value:
                kept += [argument, value]
            i += 2
            continue
        # Debug information only slows the check down.
        if argument in ("-fPIC", "-fpic", "-pthread", "-g", "-I/usr/include", "-isystem/usr/include"):
            i += 1
            continue
        kept.append(argument)
        i += 1
    if source is None or output is None:
        fail(f"no source or object in: {entry['command']}")
    directory = Path(entry["directory"])
    command = ([compiler] + kept + [f"-D{d}" for d in WINDOWS_DEFINES]
               + ["-isystem", str(links), "-Werror"])
    return str((directory / source).resolve()), str((directory / output).resolve()), command


def ninja_escape(text):
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


def write_ninja(work, jobs_by_unit):
    lines = ["rule cxx", "  command = $cmd -MD -MF $out.d -c $in -o $out", "  depfile = $out.d", "  deps = gcc",
             "  description = $in", ""]
    written = set()
    for jobs in jobs_by_unit.values():
        for source, obj, command in jobs:
            if obj in written:
                continue  # a static library that more than one unit links
            written.add(obj)
            cmd = " ".join(shlex.quote(part).replace("$", "$$") for part in command)
            lines.append(f"build {ninja_escape(obj)}: cxx {ninja_escape(source)}")
            lines.append(f"  cmd = {cmd}")
    text = "\n".join(lines) + "\n"
    path = work / "build.ninja"
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def compile_units(units, compile_commands, compiler, work, jobs):
    links = work.resolve() / "include"
    links.mkdir(parents=True, exist_ok=True)
    for name in LINKED_HEADERS:
        link = links / name
        if not link.is_symlink():
            link.symlink_to(Path("/usr/include") / name)
    for name in MERGED_HEADER_FOLDERS:
        folder = links / name
        folder.mkdir(exist_ok=True)
        for source in [Path("/usr/include") / name, *Path("/usr/include").glob(f"*-linux-gnu/{name}")]:
            for header in source.iterdir():
                link = folder / header.name
                if not link.is_symlink():
                    link.symlink_to(header)
    for name, text in PRIVATE_HEADER_SHIMS.items():
        shim = links / name
        if not shim.exists() or shim.read_text() != text:
            shim.write_text(text)

    entries = json.loads(Path(compile_commands).read_text())
    objects = work / "objects"
    jobs_by_unit = {}
    for unit in units:
        dirs = [str(Path(d).resolve()) + os.sep for d in unit["object_dirs"]]
        jobs_list = []
        for entry in entries:
            source, linux_object, command = windows_command(entry, compiler, links)
            if not any(linux_object.startswith(d) for d in dirs):
                continue
            # Keep the Linux object's path below the build tree, so units sharing a static
            # library share its objects.
            relative = os.path.relpath(linux_object, entry["directory"])
            jobs_list.append((source, str(objects / relative), command))
        if not jobs_list:
            fail(f"no translation units of {unit['target']} in {compile_commands}")
        jobs_by_unit[unit["name"]] = jobs_list
        print(f"{unit['name']}: {len(jobs_list)} translation units")
    write_ninja(work, jobs_by_unit)
    result = subprocess.run(["ninja", "--quiet", "-C", str(work), "-j", str(jobs)],
                            capture_output=True, text=True)
    # Everything but ninja's note that all objects are current comes from the compiler.
    diagnostics = "\n".join(line for line in (result.stdout + result.stderr).splitlines()
                            if line.strip() and line != "ninja: no work to do.")
    if result.returncode != 0 or diagnostics:
        print(diagnostics, file=sys.stderr)
        fail("the Windows compile reported the diagnostics above")
    return {name: sorted({obj for _, obj, _ in jobs}) for name, jobs in jobs_by_unit.items()}


# --- symbols ---------------------------------------------------------------------------------

def strip_import(symbol):
    return symbol[len("__imp_"):] if symbol.startswith("__imp_") else symbol


def object_symbols(nm, objects):
    """(defined, undefined → the objects that use it) over the objects."""
    defined, undefined = set(), defaultdict(set)
    output = run([nm, "-A", "-g"] + objects)
    for line in output.splitlines():
        path, _, rest = line.rpartition(":")
        fields = rest.split()
        if len(fields) == 2 and fields[0] == "U":
            undefined[strip_import(fields[1])].add(os.path.basename(path))
        elif len(fields) == 3 and fields[1] not in ("U", "w"):
            defined.add(strip_import(fields[2]))
    return defined, undefined


def archive_symbols(nm, archives):
    output = run([nm, "-g", "--defined-only", "--format=posix"] + archives)
    return {strip_import(line.split()[0]) for line in output.splitlines()
            if line and not line.endswith(":") and len(line.split()) >= 2}


def dll_exports(objects):
    """Symbols that the objects mark dllexport: -export: directives in their .drectve."""
    exports = set()
    for path in objects:
        data = Path(path).read_bytes()
        sections = struct.unpack_from("<H", data, 2)[0]
        optional = struct.unpack_from("<H", data, 16)[0]
        for index in range(sections):
            offset = 20 + optional + 40 * index
            if data[offset:offset + 8].rstrip(b"\0") != b".drectve":
                continue
            size, pointer = struct.unpack_from("<II", data, offset + 16)
            text = data[pointer:pointer + size].decode("latin-1")
            exports.update(m.group(2) for m in re.finditer(r'-export:("?)([^",\s]+)\1', text))
    return exports


def shared_library_exports(path):
    output = run(["nm", "-D", "--defined-only", "--format=posix", path])
    return {line.split()[0].split("@")[0] for line in output.splitlines() if line.strip()}


def demangle(symbols):
    symbols = list(symbols)
    if not symbols:
        return {}
    output = run(["c++filt"], input="\n".join(symbols) + "\n")
    return dict(zip(symbols, output.splitlines()))


def widthless(demangled):
    """A demangled name with LP64 and LLP64 integer spellings made alike."""
    text = demangled.replace("unsigned long long", "unsigned long")
    return text.replace("long long", "long")


def check_links(units, objects_by_unit, nm, compiler):
    runtime = []
    for name in RUNTIME_LIBRARIES:
        path = run([compiler, f"-print-file-name=lib{name}.a"]).strip()
        if not os.path.isabs(path):
            fail(f"MinGW has no lib{name}.a")
        runtime.append(path)
    runtime_symbols = archive_symbols(nm, runtime)

    exports_by_unit = {unit["target"]: dll_exports(objects_by_unit[unit["name"]]) for unit in units}
    library_exports = {}
    library_widthless = {}
    problems = 0
    for unit in units:
        defined, undefined = object_symbols(nm, objects_by_unit[unit["name"]])
        if not undefined:
            fail(f"{unit['name']}: no undefined symbols at all; the objects were not read")
        win32 = []
        for name in unit["win32"]:
            path = run([compiler, f"-print-file-name=lib{name}.a"]).strip()
            if not os.path.isabs(path):
                fail(f"{unit['name']}: MinGW has no Win32 library {name}")
            win32.append(path)
        win32_symbols = archive_symbols(nm, win32) if win32 else set()
        ours = set()
        for used in unit["uses"]:
            if used not in exports_by_unit:
                fail(f"{unit['name']} links {used}, which is not checked as a unit")
            ours |= exports_by_unit[used]

        libraries = {}
        for path in unit["libraries"]:
            if LINUX_RUNTIME.match(os.path.basename(path)):
                continue
            if path not in library_exports:
                library_exports[path] = shared_library_exports(path)
            libraries[path] = library_exports[path]
        all_library_symbols = set().union(*libraries.values()) if libraries else set()

        counts = defaultdict(int)
        pending = []
        for symbol in undefined:
            if symbol in defined:
                continue
            if symbol in runtime_symbols:
                counts["run time"] += 1
            elif symbol in win32_symbols:
                counts["Win32"] += 1
            elif symbol in ours:
                counts["our libraries"] += 1
            elif symbol in all_library_symbols or symbol in NON_ELF_QT_EXPORTS:
                counts["linked libraries"] += 1
            else:
                pending.append(symbol)

        # What is left may differ from the Linux exports only in integer widths.
        unresolved = []
        if pending:
            names = demangle(pending)
            wanted = {widthless(names[s]) for s in pending}
            available = set()
            for path, symbols in libraries.items():
                if path not in library_widthless:
                    linux = demangle(s for s in symbols if s.startswith("_Z"))
                    library_widthless[path] = {widthless(text) for text in linux.values()}
                available |= library_widthless[path] & wanted
            for symbol in sorted(pending):
                if widthless(names[symbol]) in available:
                    counts["linked libraries"] += 1
                else:
                    unresolved.append(symbol)

        summary = ", ".join(f"{count} from {source}" for source, count in sorted(counts.items()))
        print(f"{unit['name']}: undefined symbols resolved: {summary}")
        if unresolved:
            problems += len(unresolved)
            readable = demangle(unresolved)
            print(f"{unit['name']}: not provided by anything a Windows link of "
                  f"{unit['target']} takes in (Win32: {', '.join(unit['win32']) or 'none'}; "
                  f"libraries: {', '.join(os.path.basename(p) for p in libraries) or 'none'}):",
                  file=sys.stderr)
            for symbol in unresolved:
                users = ", ".join(sorted(undefined[symbol]))
                print(f"  {readable[symbol]}  [{symbol}] used by {users}", file=sys.stderr)
    if problems:
        fail(f"{problems} undefined symbols would not link on Windows")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--units", required=True)
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    units = json.loads(Path(args.units).read_text())["units"]
    if not units:
        fail(f"{args.units} names no link units")
    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    objects_by_unit = compile_units(units, args.compile_commands, args.compiler, work, args.jobs)
    nm = re.sub(r"g\+\+(-posix)?$", "nm", args.compiler)
    check_links(units, objects_by_unit, nm, args.compiler)
    print("windows compile check: passed")


if __name__ == "__main__":
    main()
