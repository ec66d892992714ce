#!/usr/bin/env python3
"""Groups each target's sources for the unity (jumbo) build so that no two
files of a group can see each other's file-local names.

    tests/tools/unity_groups.py           write cmake/unity_groups.cmake
    tests/tools/unity_groups.py --check   exit 1 when a group of that file
                                          now holds two files that clash

A unity group is one compiler run over several .cpp files included one after
another, so a file sees everything the files before it declared. Two files
clash, and are kept in different groups, when
  - a name local to one (static, in an anonymous namespace, a namespace-scope
    const or constexpr, or brought in by `using N::name;`) is a word of the other: the other could pick it
    instead of its own, as a redefinition error or, worse, silently as a
    better-matching overload;
  - a macro one defines is a word of the other;
  - a name local to one (or a macro it defines) is declared by a header the
    other includes: once that header is in, the first file's uses of the
    name become ambiguous or pick the header's;
  - two headers declare one name as different things, and each file sees
    another of them;
  - one sees declarations of a function (from its headers or its own
    definitions) that the other calls but does not see: together, the other's
    call could pick one of them;
  - one says `using namespace N` at file scope and the other uses a name
    declared in N without saying so itself.
A file in no group (a new one) is compiled on its own, as without unity.
The sources of each target are found as CMakeLists.txt finds them. Needs
Universal Ctags (scripts/setup installs it).
"""
import collections
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
OUT = ROOT / "cmake" / "unity_groups.cmake"
GROUP_SIZE = 16
# Files with compile definitions of their own: CMake never puts them in a
# unity source (CMakeLists.txt sets these).
OWN_DEFINITIONS = {"tests/support/testdata_dir.cpp", "tests/search/multistruct_test.cpp"}
# Names ctags reads as file-local that are not: GoogleTest's macros and the
# fixture methods it takes for functions.
NOT_LOCAL = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
             "SetUp", "TearDown", "SetUpTestSuite", "TearDownTestSuite", "main"}


def rel(p):
    return p.relative_to(ROOT).as_posix()


def targets():
    src = sorted(rel(p) for p in (ROOT / "src").rglob("*.cpp"))
    portable = [f for f in src if "/platform/" not in f and not re.search(r"_(win|dlg)\.cpp$", f)]
    headless = [f for f in src if "/platform/" in f]
    window = [f for f in src if re.search(r"_(win|dlg)\.cpp$", f) and not f.endswith("/winmain_win.cpp")]
    unit = sorted(rel(p) for p in (ROOT / "tests").rglob("*_test.cpp") if not rel(p).startswith("tests/win32/"))
    support = sorted(rel(p) for p in (ROOT / "tests" / "support").glob("*.cpp"))
    gui = sorted(rel(p) for p in (ROOT / "tests" / "win32").glob("*.cpp"))
    t = {"vx_core": portable, "vx_headless": headless, "vx_window": window,
         "voranex_tests": unit + support, "voranex_gui_tests": gui}
    return {k: [f for f in v if f not in OWN_DEFINITIONS] for k, v in t.items()}


def ctags(files):
    out = subprocess.run(["ctags", "--output-format=json", "--fields=+KZsSE", "--extras=+F",
                          "--kinds-c++=+p", "-f", "-"] + files,
                         cwd=ROOT, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        t = json.loads(line)
        if t.get("_type") == "tag":
            yield t


ANON = re.compile(r"(^|::)__anon[0-9a-f]+$")


def local_names(files):
    local = collections.defaultdict(set)
    macros = collections.defaultdict(set)
    for t in ctags(files):
        f, kind, name = t["path"], t["kind"], t["name"]
        if name.startswith("__anon") or name.startswith("operator") or name in NOT_LOCAL:
            continue
        scope, scope_kind = t.get("scope", ""), t.get("scopeKind", "")
        if kind == "macro":
            macros[f].add(name)
        elif kind == "enumerator":
            # an unnamed or file-local enum's enumerators are names of the file
            parent, _, enum = scope.rpartition("::")
            if scope_kind == "enum" and (enum.startswith("__anon") or ANON.search(parent)):
                local[f].add(name)
        elif kind in ("local", "parameter", "member", "field") or scope_kind in ("function", "class", "struct", "union", "enum"):
            continue
        elif scope_kind == "namespace" and ANON.search(scope):
            local[f].add(name)
        elif t.get("file") and kind in ("function", "variable", "prototype"):
            local[f].add(name)
        elif kind == "variable" and re.search(r"\b(const|constexpr)\b", t.get("pattern", "")):
            local[f].add(name)   # a namespace-scope const is file-local
    # `using N::name;` at namespace scope (in the anonymous namespace or not):
    # the name is the file's own from there on, and ctags does not list it
    for f in files:
        for name in re.findall(r"^using\s+(?!namespace\b)[\w:]*::(\w+)\s*;", (ROOT / f).read_text(errors="replace"), re.M):
            local[f].add(name)
    return local, macros


def namespace_members(names):
    """Names declared directly in each of the namespaces `names`, in any header or source."""
    files = sorted(rel(p) for d in ("src", "tests") for p in (ROOT / d).rglob("*") if p.suffix in (".h", ".cpp"))
    members = collections.defaultdict(set)
    for t in ctags(files):
        scope = t.get("scope", "")
        if t.get("scopeKind") == "namespace" and scope in names:
            members[scope].add(t["name"])
    return members


def function_sites(files):
    """{file: {(name, declaring file)}} for the namespace-scope functions each
    file declares or defines, less a .cpp's definitions of what its own headers declare."""
    sites = collections.defaultdict(set)
    for t in ctags(files):
        if t["kind"] not in ("function", "prototype") or t.get("file") or "__anon" in t.get("scope", ""):
            continue
        if t.get("scopeKind") in ("class", "struct", "union", "function", "enum"):
            continue
        sites[t["path"]].add((t["name"], t["path"]))
    return sites


def header_entities(headers):
    """{qualified name: {header}} for the namespace-scope names other than functions that
    the headers declare (constants, enumerators, types, variables)."""
    where = collections.defaultdict(set)
    for t in ctags(headers):
        if t["kind"] in ("function", "prototype", "macro", "local", "parameter", "member", "field", "namespace"):
            continue
        if t.get("scopeKind") in ("class", "struct", "union", "function") or "__anon" in t.get("scope", ""):
            continue
        if t["kind"] == "enumerator" and t.get("scopeKind") == "enum" and "enum class" in t.get("pattern", ""):
            continue
        scope = t.get("scope", "") if t.get("scopeKind") == "namespace" else ""
        where[(scope + "::" if scope else "") + t["name"]].add(t["path"])
    return where


def header_names():
    """{header: names it declares at namespace scope, macros included}"""
    headers = sorted(rel(p) for d in ("src", "tests") for p in (ROOT / d).rglob("*.h"))
    names = collections.defaultdict(set)
    for t in ctags(headers):
        if t.get("scopeKind") in ("function", "class", "struct", "union") or t["kind"] in ("local", "parameter", "member", "field"):
            continue
        names[t["path"]].add(t["name"])
    return names


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def project_includes(f, cache={}):
    """The project's headers that file f includes, directly or not."""
    if f in cache:
        return cache[f]
    cache[f] = set()
    found = set()
    for name in INCLUDE.findall((ROOT / f).read_text(errors="replace")):
        for base in (pathlib.Path(f).parent, pathlib.Path("src"), pathlib.Path("tests")):  # the -I folders
            h = base / name
            if (ROOT / h).is_file():
                h = rel((ROOT / h).resolve())
                found.add(h)
                found |= project_includes(h)
                break
    cache[f] = found
    return found


def words(f):
    text = (ROOT / f).read_text(errors="replace")
    text = re.sub(r"//[^\n]*", "", text)
    return set(re.findall(r"[A-Za-z_]\w*", text))


def clash_graph():
    """{target: (files, {file: set of files it clashes with}, reasons)}"""
    tg = targets()
    files = sorted({f for fl in tg.values() for f in fl})
    local, macros = local_names(files)
    word = {f: words(f) for f in files}
    using = {f: set(re.findall(r"^using namespace\s+([\w:]+)\s*;", (ROOT / f).read_text(errors="replace"), re.M))
             for f in files}
    members = namespace_members({n for s in using.values() for n in s})
    hnames = header_names()
    seen = {f: set().union(*(hnames[h] for h in project_includes(f))) for f in files}
    headers = sorted(rel(p) for d in ("src", "tests") for p in (ROOT / d).rglob("*.h"))
    fsites = function_sites(headers + files)
    # a name two headers declare apart (one a constant, the other an
    # enumerator, say): files that see one and files that see the other
    ent = {n: hs for n, hs in header_entities(headers).items() if len(hs) > 1}
    entity_sites = {f: {(n, h) for h in project_includes(f) for n in ent if h in ent[n]} for f in files}
    overloads = {}   # file: {function name: the declarations of it that the file sees}
    for f in files:
        from_headers = set().union(*(fsites[h] for h in project_includes(f)))
        own = {(n, site) for n, site in fsites[f] if n not in {m for m, _ in from_headers}}
        overloads[f] = collections.defaultdict(set)
        for n, site in from_headers | own:
            overloads[f][n].add(site)
    result = {}
    for name, fl in tg.items():
        edges = collections.defaultdict(set)
        why = {}
        for i, a in enumerate(fl):
            for b in fl[i + 1:]:
                c = (local[a] & word[b]) | (local[b] & word[a]) | (macros[a] & word[b]) | (macros[b] & word[a])
                # a name of one file's headers, met in the other as its own file-local name
                c |= ((local[a] | macros[a]) & (seen[b] - seen[a])) | ((local[b] | macros[b]) & (seen[a] - seen[b]))
                for x, y in ((a, b), (b, a)):
                    for ns in using[x] - using[y]:
                        hit = members[ns] & word[y]
                        if hit:
                            c |= {f"using namespace {ns}: {n}" for n in hit}
                for x, y in ((a, b), (b, a)):
                    for n, h in entity_sites[x] - entity_sites[y]:
                        if any(m == n for m, _ in entity_sites[y]):
                            c.add(f"{n} of {h}")
                # a function the other calls, of which this one sees declarations
                # the other does not: once both are in, the call may pick another
                for x, y in ((a, b), (b, a)):
                    for n in word[y] & overloads[x].keys() & overloads[y].keys():
                        if overloads[x][n] - overloads[y][n]:
                            c.add(f"overloads of {n}")
                if c:
                    edges[a].add(b)
                    edges[b].add(a)
                    why[(a, b)] = c
        result[name] = (fl, edges, why)
    return result


def make_groups(fl, edges):
    """Greedy colouring, most-clashing files first, into groups of at most GROUP_SIZE."""
    groups = []
    for f in sorted(fl, key=lambda f: (-len(edges[f]), f)):
        for g in groups:
            if len(g) < GROUP_SIZE and not (edges[f] & g):
                g.add(f)
                break
        else:
            groups.append({f})
    # a group of one gains nothing: leave such files out (compiled alone)
    return [sorted(g) for g in sorted(groups, key=lambda g: sorted(g)[0]) if len(g) > 1]


def write():
    lines = ["# Unity groups: which sources of each target are compiled together",
             "# (VX_UNITY_GROUPS names the groups, VX_UNITY_<group> lists one's files).",
             "# Written by tests/tools/unity_groups.py: run it again after adding a source",
             "# file or a file-local name; the test unity_groups_in_step says when.",
             "# Files in no group are compiled on their own.", ""]
    names = []
    body = []
    for name, (fl, edges, _) in clash_graph().items():
        for i, g in enumerate(make_groups(fl, edges)):
            names.append(f"{name}_{i}")
            body.append(f"set(VX_UNITY_{name}_{i}")
            body += [f"  {f}" for f in g]
            body.append("  )")
    lines.append("set(VX_UNITY_GROUPS")
    lines += [f"  {n}" for n in names]
    lines.append("  )")
    OUT.write_text("\n".join(lines + body) + "\n")


def read_groups():
    groups = {}
    text = OUT.read_text()
    for m in re.finditer(r"set\(VX_UNITY_(\w+)\s+(.*?)\s*\)", text, re.S):
        if m.group(1) != "GROUPS":
            groups[m.group(1)] = m.group(2).split()
    return groups


def check():
    graph = clash_graph()
    target_of = {f: name for name, (fl, _, _) in graph.items() for f in fl}
    bad = 0
    where = {}
    for gname, members in read_groups().items():
        for f in members:
            if f in where:
                print(f"{OUT.name}: {f} is in both {where[f]} and {gname}")
                bad += 1
            where[f] = gname
    for gname, members in read_groups().items():
        for f in members:
            if f not in target_of and (ROOT / f).exists():
                print(f"{OUT.name}: {gname}: {f} is no source of a grouped target")
                bad += 1
        present = [f for f in members if f in target_of]
        for i, a in enumerate(present):
            for b in present[i + 1:]:
                tname = target_of[a]
                if target_of[b] != tname:
                    print(f"{OUT.name}: {gname}: {a} and {b} belong to different targets")
                    bad += 1
                    continue
                key = (a, b) if (a, b) in graph[tname][2] else (b, a)
                if key in graph[tname][2]:
                    print(f"{OUT.name}: {gname}: {a} and {b} clash over {', '.join(sorted(graph[tname][2][key]))}")
                    bad += 1
    grouped = {f for m in read_groups().values() for f in m}
    alone = sorted(f for f in target_of if f not in grouped)
    if alone:
        print(f"{len(alone)} source files in no unity group (compiled alone): {' '.join(alone)}")
    if bad:
        print("run tests/tools/unity_groups.py to regroup")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(check() if sys.argv[1:] == ["--check"] else write())
