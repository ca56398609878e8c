#!/usr/bin/env python3
"""Fails when one class or struct name has two definitions in the program.

Scans the sources of the given folders (the libraries the program links) for
class and struct definitions and reports:
  - a name defined in two files outside anonymous namespaces (a break of the
    one-definition rule: the linker keeps whichever inline member it meets
    first);
  - a name defined in an anonymous namespace of one file that is also defined
    in another file, inside an anonymous namespace or not (legal, but one name
    then means two things, and the two clash when the files share a unity
    build).
Classes local to a function, nested classes (reported by their qualified
name) and template specialisations are told apart from namespace-scope ones.

Usage: odr_scan.py <source root> <folder>...
       odr_scan.py --self-test
"""
import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])*')
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<word>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>\d[\w.']*)
  | (?P<scope>::)
  | (?P<punct>[{}();:<>,=\[\]])
  | (?P<other>\S)
    """,
    re.VERBOSE | re.DOTALL | re.MULTILINE,
)


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("comment", "pp", "delim"):
            continue
        if kind == "raw":
            kind = "string"
        yield kind, m.group(kind), m.start()


def definitions(path):
    """Yields (qualified name, anonymous, line) for each class/struct definition."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    toks = list(tokens(text))
    # Each scope: (kind, name, anonymous) with kind namespace/class/block.
    scopes = [("namespace", "", False)]
    pending = None  # what the next '{' opens
    i = 0
    n = len(toks)
    while i < n:
        kind, value, pos = toks[i]
        if kind == "word" and value == "namespace":
            # namespace a::b { / namespace { / namespace x = y;
            j = i + 1
            parts = []
            while j < n and (toks[j][0] == "word" or toks[j][1] == "::"):
                if toks[j][0] == "word" and toks[j][1] != "inline":
                    parts.append(toks[j][1])
                j += 1
            if j < n and toks[j][1] == "{":
                pending = ("namespace", "::".join(parts), not parts)
                i = j
                continue
            i = j
            continue
        if kind == "word" and value in ("class", "struct", "union") and scopes[-1][0] != "block":
            prev = toks[i - 1][1] if i else ""
            if prev in ("enum", "friend"):
                i += 1
                continue
            # class [[attr]] [alignas(x)] Name[::Name] [final] [: bases] {
            j = i + 1
            while j < n and toks[j][1] in ("[", "alignas"):
                depth = 0
                while j < n:
                    if toks[j][1] in ("[", "("):
                        depth += 1
                    elif toks[j][1] in ("]", ")"):
                        depth -= 1
                        if depth == 0:
                            j += 1
                            break
                    j += 1
            name = []
            while j < n and (toks[j][0] == "word" or toks[j][1] == "::"):
                if toks[j][0] == "word":
                    if toks[j][1] == "final":
                        j += 1
                        break
                    name.append(toks[j][1])
                j += 1
            specialisation = j < n and toks[j][1] == "<"
            k = j
            if specialisation:
                depth = 0
                while k < n:
                    if toks[k][1] == "<":
                        depth += 1
                    elif toks[k][1] == ">":
                        depth -= 1
                        if depth == 0:
                            k += 1
                            break
                    k += 1
            if k < n and toks[k][1] == "final":
                k += 1
            if k < n and toks[k][1] == ":":
                # Base clause: runs to the body or to the end of the statement.
                depth = 0
                while k < n:
                    v = toks[k][1]
                    if v in ("(", "["):
                        depth += 1
                    elif v in (")", "]"):
                        depth -= 1
                    elif depth == 0 and v in ("{", ";"):
                        break
                    k += 1
            if name and k < n and toks[k][1] == "{" and not specialisation:
                qualified = "::".join(
                    [s[1] for s in scopes if s[0] in ("namespace", "class") and s[1]] + name)
                anonymous = any(s[2] for s in scopes)
                yield qualified, anonymous, text.count("\n", 0, pos) + 1
                pending = ("class", "::".join(name), anonymous)
                i = k
                continue
            i = j
            continue
        if value == "{":
            if pending is None and i >= 2 and toks[i - 1][0] == "string" and toks[i - 2][1] == "extern":
                pending = ("namespace", "", scopes[-1][2])
            if pending is not None:
                scopes.append(pending)
                pending = None
            else:
                parent = scopes[-1]
                scopes.append(("block", "", parent[2]))
        elif value == "}":
            if len(scopes) > 1:
                scopes.pop()
        elif value == ";":
            pending = None
        i += 1


# Sources and the qualified names (with "*" for an anonymous namespace)
# the scan must find in them.
SELF_TEST = [
    ("struct LA { struct Inner { int x; }; };", ["LA", "LA::Inner"]),
    ("namespace {\nclass LB final : public LBase<int, 2> {\n};\n}", ["LB*"]),
    ("void F() { struct LLocal { int y; } z; }", []),
    ("class LC;\nstruct LD* p;\ntemplate <class T> struct LE {};\ntemplate <> struct LE<int> {};", ["LE"]),
    ("enum class LF { kA };\nfriend class LG;\nstruct LH : LBase { void M() { class LI {}; } };", ["LH"]),
    ("namespace a::b {\nstruct LJ {};\n}\nstruct LJ::LK {};", ["a::b::LJ", "LJ::LK"]),
    ('extern "C" {\nstruct LL { int z; };\n}\n// struct LM {};\nconst char* s = "struct LN {";', ["LL"]),
    ("struct alignas(16) LO { int v[4]; };\nstruct [[nodiscard]] LP {};", ["LO", "LP"]),
]


def self_test():
    import tempfile
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for source, expected in SELF_TEST:
            path = os.path.join(folder, "t.cpp")
            with open(path, "w") as f:
                f.write(source)
            got = [q + ("*" if anonymous else "") for q, anonymous, _ in definitions(path)]
            if got != expected:
                failed += 1
                print(f"{source!r}: found {got}, expected {expected}")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1]
    folders = argv[2:]
    found = {}
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".inl")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                for qualified, anonymous, line in definitions(path):
                    found.setdefault(qualified, []).append((rel, line, anonymous))
    problems = []
    for qualified, places in sorted(found.items()):
        files = {p[0] for p in places}
        if len(files) < 2:
            continue
        where = ", ".join(
            f"{f}:{l}{' (anonymous namespace)' if a else ''}" for f, l, a in places)
        problems.append(f"{qualified} is defined more than once: {where}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} names have more than one definition; give each its own name "
              "or share one definition")
        return 1
    print(f"{len(found)} class and struct names, each defined once")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
