#!/usr/bin/env python3
"""Lists the functions of the web program that can be on the stack while it sleeps.

    sleepers.py PROGRAM.wat OUT.txt

PROGRAM.wat is the program as the optimizer hands it to asyncify (printed by wasm-dis, with
its function names). The game's waits are the page's sleeps (imports named __asyncjs__...);
only a function that can reach one of them, by a direct call, by an indirect call or through
the page's exception wrappers (invoke_*), needs the code that saves and restores its stack,
which otherwise makes the whole program a third larger and slower. By default asyncify takes
every indirect call and every exception wrapper for one that may sleep, so nearly every
function gets that code.

The search leans to listing too much rather than too little: an indirect call may reach
every function of the table with its type whose index the program takes anywhere (a
constant it stores or passes on, a word of its data), leaving out only those whose index
goes nowhere but to an exception wrapper; an exception wrapper reaches the one function its
first argument names when that is a constant, else every such function of its type. The
only calls taken on trust are the indirect calls inside a short list of the C and C++
library's own routines (see library()), whose targets are the library's own.

The list is written as asyncify reads it: one line, the names between commas. Emscripten's
own setting would turn the '.' of names such as "__cxx_global_array_dtor.5" into spaces, so the
link hands the file to asyncify by a path of its own (see CMakeLists.txt).
"""
import re
import sys
from collections import defaultdict

VALUE = {"i": "i32", "j": "i64", "f": "f32", "d": "f64"}
SLEEPS = ("__asyncjs__", "emscripten_sleep")
NUMERIC = re.compile(r"^(i32|i64)\.(add|sub|mul|div_[su]|rem_[su]|and|or|xor|shl|shr_[su]|rotl|rotr|eqz?|ne|[lg][te]_[su]|"
                     r"load(8_[su]|16_[su]|32_[su])?)$")
OURS = ("zatpuzzl::", "platform::", "graphics::", "zat2::", "(anonymous namespace)", "$_", "function<",
        "__function::", "{lambda")
# The functions that call whatever table index they are given: the wrappers the page's
# exception wrappers call back, and the program's own wrappers of those.
ANY_INDEX = ("dynCall_", "legalstub$dynCall_", "legalfunc$invoke_")
LIBRARY = ("__cxxabiv1::", "__cxa_", "operator new", "operator delete", "std::__2::__libcpp_operator_new",
           "std::__2::error_code::", "std::__2::error_category::", "std::__2::system_error::",
           "std::__2::__system_error_category::", "std::__2::__generic_error_category::", "std::__2::__do_message::",
           "std::__2::__fs::filesystem::", "std::terminate", "std::__terminate", "std::rethrow_exception",
           "std::__2::random_device::", "std::__2::__throw_")
STORE = re.compile(r"^(i32|i64|f32|f64)\.store(8|16|32)?$")


def unescape(name):
    return re.sub(r"\\([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), name)


def rejoined(text):
    """The names asyncify reads from a list: split at commas, joined again while a bracket is open."""
    names, part, depth = [], None, 0
    for piece in text.split(","):
        if not piece:
            continue
        depth += sum(piece.count(c) for c in "(<[{") - sum(piece.count(c) for c in ")>]}")
        part = piece if part is None else part + "," + piece
        if depth == 0:
            names.append(part)
            part = None
    if part is not None:
        names.append(part)
    return names


def signature(text):
    """The (params, results) of a header or type text: '(param $0 i32) (result i32)'."""
    params, results = [], []
    for kind, body in re.findall(r"\((param|result)((?:\s+(?:\$\S+\s+)?[if](?:32|64))+)\)", text):
        types = re.findall(r"\b[if](?:32|64)\b", body)
        (params if kind == "param" else results).extend(types)
    return tuple(params), tuple(results)


def wrapper_letters(name, imports):
    """The signature letters of an exception wrapper ("vii" of invoke_vii), or None. Those with
    64-bit values are called through a function of the program's own, legalfunc$invoke_...,
    which passes the index on to the page's."""
    if name in imports and imports[name][1].startswith("invoke_"):
        return imports[name][1][len("invoke_"):]
    plain = unescape(name)
    if plain.startswith("legalfunc$invoke_"):
        return plain[len("legalfunc$invoke_"):]
    return None


def library(name):
    """Whether a function is one of the C or C++ library's own whose indirect calls can only
    reach the library's own functions, or ones the game never gives it: a stream's read and
    write, the new and terminate handlers, a type's catch test, an error category's message.
    The library's templates and whatever runs a callable of the game's (std::function, a
    future's task, a shared pointer's deleter, a sort's comparison) are not among them."""
    if any(part in name for part in OURS):
        return False
    if "::" not in name and "(" not in name:
        # The C library: its callbacks are its streams' own functions (the game gives it no
        # comparison, tree walk or exit handler that waits).
        return not name.startswith(("zat_", "main", "dynCall_", "legalstub$", "legalfunc$", "__cxx_global",
                                    "__wasm_call_ctors"))
    return name.startswith(LIBRARY)


def data_words(text):
    """The bytes of a data segment's string as wasm-dis prints it."""
    out = bytearray()
    i = 0
    simple = {"n": 10, "t": 9, "r": 13, '"': 34, "'": 39, "\\": 92}
    while i < len(text):
        c = text[i]
        if c == "\\":
            if text[i + 1] in simple:
                out.append(simple[text[i + 1]])
                i += 2
            else:
                out.append(int(text[i + 1:i + 3], 16))
                i += 3
        else:
            out.extend(c.encode("utf-8"))
            i += 1
    return bytes(out)


def main():
    wat, out = sys.argv[1], sys.argv[2]
    types = {}
    imports = {}  # internal name -> (module, field)
    signatures = {}  # function -> signature
    table = {}  # table index -> function
    calls = defaultdict(set)  # function -> functions it calls directly
    indirect = defaultdict(set)  # function -> signatures it calls indirectly
    wrapped = defaultdict(set)  # function -> (wrapper, constant index or None)
    # Where a table index can come from other than as an exception wrapper's first argument:
    # a constant in the code, or a word of the data (a table of functions, a vtable).
    referenced = set()
    current = None
    pending_wrapper = None
    nesting = []  # [indent, operation, operands so far] of the open expressions
    with open(wat, encoding="utf-8") as lines:
        for line in lines:
            stripped = line.strip()
            if pending_wrapper is not None:
                constant = re.match(r"\(i32\.const (-?\d+)\)$", stripped)
                wrapped[current].add((pending_wrapper, int(constant.group(1)) if constant else None))
                pending_wrapper = None
                if constant:
                    continue
            if line.startswith(" (type "):
                m = re.match(r" \(type \$(\S+) \(func(.*)\)\)$", line.rstrip())
                if m:
                    types[m.group(1)] = signature(m.group(2))
                continue
            if line.startswith(" (import "):
                m = re.match(r' \(import "([^"]*)" "([^"]*)" \(func \$(\S+)(.*)\)\)$', line.rstrip())
                if m:
                    imports[m.group(3)] = (m.group(1), m.group(2))
                    signatures[m.group(3)] = signature(m.group(4))
                continue
            if line.startswith(" (elem "):
                m = re.match(r" \(elem (?:\$\S+ )?\(i32\.const (\d+)\) (?:func )?(.*)\)$", line.rstrip())
                if not m:
                    sys.exit("sleepers.py: cannot read the table's element segment")
                for offset, name in enumerate(m.group(2).split()):
                    table[int(m.group(1)) + offset] = name.lstrip("$")
                continue
            if line.startswith(" (data "):
                m = re.match(r' \(data (?:\$\S+ )?\(i32\.const (\d+)\) "(.*)"\)$', line.rstrip())
                if not m:
                    sys.exit("sleepers.py: cannot read a data segment: " + line[:80])
                at, data = int(m.group(1)), data_words(m.group(2))
                for i in range((-at) % 4, len(data) - 3, 4):
                    referenced.add(int.from_bytes(data[i:i + 4], "little"))
                continue
            # The expression each line sits in: a constant that an operation only computes
            # with (arithmetic, a comparison, an address) is no function's index.
            indent = len(line) - len(line.lstrip())
            while nesting and nesting[-1][0] >= indent:
                nesting.pop()
            op = re.match(r"\(([\w.]+)", stripped)
            op = op.group(1) if op else ""
            if op == "i32.const":
                parent, place = (nesting[-1][1], nesting[-1][2]) if nesting else ("", 0)
                if not (NUMERIC.match(parent) or (STORE.match(parent) and place == 0)):
                    referenced.add(int(re.match(r"\(i32\.const (-?\d+)", stripped).group(1)))
            elif stripped.startswith("(") and "(i32.const" in stripped[1:]:
                # A constant printed inside its parent's line.
                for constant in re.findall(r"\(i32\.const (-?\d+)\)", stripped[1:]):
                    referenced.add(int(constant))
            if nesting:
                nesting[-1][2] += 1
            if stripped.startswith("(") and not stripped.endswith(")"):
                nesting.append([indent, op, 0])
            elif stripped.startswith("(") and stripped.count("(") > stripped.count(")"):
                nesting.append([indent, op, 0])
            if line.startswith(" (func "):
                m = re.match(r" \(func \$(\S+)(.*)$", line.rstrip())
                current = m.group(1)
                header = m.group(2)
                t = re.search(r"\(type \$(\S+)\)", header)
                signatures[current] = types[t.group(1)] if t and not re.search(r"\(param|\(result", header) else signature(header)
                continue
            if current is None:
                continue
            m = re.match(r"\((?:return_)?call \$(\S+?)\)?$", stripped)
            if m:
                target = m.group(1)
                calls[current].add(target)
                if wrapper_letters(target, imports) is not None:
                    pending_wrapper = target
                continue
            m = re.match(r"\((?:return_)?call_indirect (?:\$\S+ )?\(type \$(\S+)\)", stripped)
            if m:
                indirect[current].add(types[m.group(1)])

    if not table or not signatures:
        sys.exit("sleepers.py: %s holds no functions or no table" % wat)
    # Every function of the table, and those of them that an indirect call in the program can
    # reach: a function whose index only ever goes to an exception wrapper as a constant is
    # reached through that wrapper alone (and the page's wrappers, dynCall_*, which call
    # whatever index they are given).
    every = defaultdict(set)
    loose = defaultdict(set)
    for index, name in table.items():
        every[signatures[name]].add(name)
        if index in referenced:
            loose[signatures[name]].add(name)

    def wrapper_signature(wrapper):
        letters = wrapper_letters(wrapper, imports)
        return tuple(VALUE[c] for c in letters[1:]), () if letters[0] == "v" else (VALUE[letters[0]],)

    # Who may call each function: a function sleeps when anything it may call sleeps.
    callers = defaultdict(set)
    for caller, targets in calls.items():
        for target in targets:
            callers[target].add(caller)
    for caller, pairs in wrapped.items():
        for wrapper, index in pairs:
            if index is not None:
                targets = {table[index]} if index in table else set()
            elif unescape(caller).startswith(ANY_INDEX):
                targets = every[wrapper_signature(wrapper)]
            elif library(unescape(caller)):
                targets = set()
            else:
                targets = loose[wrapper_signature(wrapper)]
            for target in targets:
                callers[target].add(caller)
    for caller, sigs in indirect.items():
        name = unescape(caller)
        if name.startswith(ANY_INDEX):
            reach = every
        elif library(name):
            continue
        else:
            reach = loose
        for sig in sigs:
            for target in reach[sig]:
                callers[target].add(caller)

    sleeping = set()
    work = [name for name, (module, field) in imports.items() if field.startswith(SLEEPS)]
    if not work:
        sys.exit("sleepers.py: %s imports no sleep" % wat)
    while work:
        name = work.pop()
        if name not in sleeping:
            sleeping.add(name)
            work.extend(callers[name] - sleeping)

    defined = sorted(name for name in sleeping if name not in imports)
    if "main" not in defined and "__main_argc_argv" not in defined:
        sys.exit("sleepers.py: main does not sleep, which cannot be right")
    # Asyncify takes its list as one line of names between commas, joining again the parts
    # of a name whose brackets are still open; a name that would not come out whole is an
    # error rather than a function left without the code it needs.
    names = [unescape(name) for name in defined]
    if rejoined(",".join(names)) != names:
        broken = [name for name in names if rejoined(name) != [name]]
        sys.exit("sleepers.py: asyncify would not read these names whole: %s" % "; ".join(broken))
    with open(out, "w", encoding="utf-8") as listing:
        listing.write(",".join(names))
    print("sleepers.py: %d of %d functions can sleep" % (len(defined), sum(1 for n in signatures if n not in imports)))


if __name__ == "__main__":
    main()
