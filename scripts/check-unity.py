#!/usr/bin/env python3
"""Checks the unity batches of a build folder: within one batch, no two
sources may declare the same file-local name (in an unnamed namespace, a
static function or variable, or a using-declaration at file scope, unless
both bring the same thing). The compiler rejects most such pairs, but a
function of another source with other parameters would silently join the
overload set of a call. Needs universal-ctags.
Usage: check-unity.py BUILD_DIR"""
import json, os, re, subprocess, sys


def local_names(paths):
    """The file-local names of each source, read by one ctags pass over all
    of them (a process per source costs far more than the parse)."""
    names = {path: {} for path in paths}
    if not paths:
        return names
    out = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+nSZ", "--language-force=C++",
         "--c++-kinds=fvcsugtn", "--extras=-q", "-o", "-", "-L", "-"],
        input="\n".join(paths) + "\n", capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or tag["name"].startswith("__anon"):
            continue
        scope = tag.get("scope", "")
        # A macro at file scope (TEST_F(...), BEGIN_MESSAGE_MAP(...)) reads as a function.
        if tag["kind"] in ("function", "prototype") and re.fullmatch(r"[A-Z0-9_]+", tag["name"]):
            continue
        in_unnamed = "__anon" in scope and tag.get("scopeKind") == "namespace"
        file_static = tag.get("file") and tag["kind"] in ("function", "variable") \
            and tag.get("scopeKind", "namespace") == "namespace"
        if in_unnamed or file_static:
            names[tag["path"]].setdefault(tag["name"], (tag["line"], None))
    # A using-declaration at file scope ("using a::b::Name;") brings Name into
    # the global namespace for the sources after it in the batch, where a
    # file-local Name, or one brought from elsewhere, would meet it.
    for path in paths:
        for n, text in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            m = using_declaration.match(text)
            if m:
                names[path].setdefault(m.group(2), (n, m.group(1) + "::" + m.group(2)))
    return names


using_declaration = re.compile(r"using\s+(?!namespace\b)((?:::)?[\w:]+)::(\w+)\s*;")


def same_target(a, b):
    if not a or not b:
        return False
    a, b = a.lstrip(":"), b.lstrip(":")
    return a == b or a.endswith("::" + b) or b.endswith("::" + a)


def main():
    build = sys.argv[1]
    batches = []
    for root, _, files in os.walk(build):
        if os.path.basename(root) != "q5_unity":
            continue
        for f in sorted(files):
            if f.endswith(".cpp"):
                batches.append(os.path.join(root, f))
    sources_of = {}
    for batch in batches:
        sources_of[batch] = []
        for line in open(batch, encoding="utf-8"):
            m = re.match(r'#include "(.+)"', line)
            if m:
                sources_of[batch].append(os.path.normpath(os.path.join(os.path.dirname(batch), m.group(1))))
    names = local_names(sorted({src for sources in sources_of.values() for src in sources}))
    failures = 0
    for batch in batches:
        seen = {}
        for src in sources_of[batch]:
            for name, (line, target) in names[src].items():
                first = seen.get(name)
                # The same using-declaration in two sources names one thing
                # (spelt from the global namespace or from an inner one).
                if first and first[0] != src and not same_target(target, first[2]):
                    print(f"{src}:{line}: '{name}' is also declared for its own source in {first[0]}:{first[1]}, "
                          f"in the same unity batch ({os.path.relpath(batch, build)})")
                    failures += 1
                else:
                    seen.setdefault(name, (src, line, target))
    print(f"{len(batches)} batches checked, {failures} clashes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
