#!/usr/bin/env python3
"""The web build's list of functions that can be on the stack during a wait
(browser/sleepers.py), on a small program in the text form wasm-dis prints.

Each case names the functions that must be listed (a function left out would lose its place
when the program wakes) and those that must not be (the list is what keeps the program
small). Exits non-zero on the first case that does not hold."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SLEEPERS = os.path.join(HERE, "..", "..", "browser", "sleepers.py")

# The table: index 1 waitsDirectly (reached by an indirect call, its index stored in code),
# 2 waitsViaInvoke (only ever an exception wrapper's constant), 3 quiet, 4 waits64 (a 64-bit
# result, through the program's own wrapper), 5 drawsOnly (same type as 2, its index in the
# data as a vtable would hold it). The game's functions carry a parameter list in their
# names, as C++ names do; names without one are the C library's.
PROGRAM = r'''(module
 (type $i32_=>_none (func (param i32)))
 (type $none_=>_none (func))
 (type $i32_=>_i64 (func (param i32) (result i64)))
 (import "env" "__asyncjs__zat_sleep" (func $zat_sleep (param f64)))
 (import "env" "invoke_vi" (func $invoke_vi (param i32 i32)))
 (import "env" "invoke_ji" (func $invoke_ji (param i32 i32) (result i32)))
 (table $0 6 6 funcref)
 (elem (i32.const 1) $waitsDirectly\28\29 $waitsViaInvoke\28\29 $quiet\28\29 $waits64\28\29 $drawsOnly\28\29)
 (data (i32.const 1024) "\05\00\00\00")
 (export "main" (func $main))
 (func $waitsDirectly\28\29 (param $0 i32)
  (call $zat_sleep
   (f64.const 1)
  )
 )
 (func $waitsViaInvoke\28\29
  (call $zat_sleep
   (f64.const 2)
  )
 )
 (func $quiet\28\29 (param $0 i32)
  (drop
   (i32.add
    (local.get $0)
    (i32.const 2)
   )
  )
 )
 (func $waits64\28\29 (param $0 i32) (result i64)
  (call $zat_sleep
   (f64.const 3)
  )
  (i64.const 0)
 )
 (func $drawsOnly\28\29
  (nop)
 )
 (func $legalfunc$invoke_ji (param $0 i32) (param $1 i32) (result i64)
  (i64.extend_i32_u
   (call $invoke_ji
    (local.get $0)
    (local.get $1)
   )
  )
 )
 (func $callsThroughPointer\28\29 (param $0 i32)
  (i32.store
   (i32.const 2048)
   (i32.const 1)
  )
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.load
    (i32.const 2048)
   )
  )
 )
 (func $voidCallback\28\29 (param $0 i32)
  (call_indirect (type $none_=>_none)
   (local.get $0)
  )
 )
 (func $tryWaitsViaInvoke\28\29
  (call $invoke_vi
   (i32.const 2)
   (i32.const 0)
  )
 )
 (func $tryQuiet\28\29
  (call $invoke_vi
   (i32.const 3)
   (i32.const 0)
  )
 )
 (func $tryWaits64\28\29 (result i64)
  (call $legalfunc$invoke_ji
   (i32.const 4)
   (i32.const 0)
  )
 )
 (func $printf_core (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $0)
  )
 )
 (func $zatpuzzl::Sort\28\29::$_0\20user (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $0)
  )
 )
 (func $dynCall_v (param $0 i32)
  (call_indirect (type $none_=>_none)
   (local.get $0)
  )
 )
 (func $callsDirectly\28\29
  (call $callsThroughPointer\28\29
   (i32.const 0)
  )
 )
 (func $main
  (call $callsDirectly\28\29)
  (call $tryWaitsViaInvoke\28\29)
  (call $tryQuiet\28\29)
  (drop
   (call $tryWaits64\28\29)
  )
 )
)
'''

CASES = [
    # (what, listed, not listed)
    ("a function that calls a wait, and its callers up to main",
     ["waitsDirectly()", "callsThroughPointer()", "callsDirectly()", "main"], []),
    ("an indirect call reaches the table's functions of its type whose index is taken",
     ["callsThroughPointer()"], []),
    ("an exception wrapper's constant names the one function it calls",
     ["tryWaitsViaInvoke()", "waitsViaInvoke()"], ["tryQuiet()", "quiet()"]),
    ("a function reached only through a wrapper's constant is no indirect call's target",
     [], ["voidCallback()"]),
    ("a 64-bit result goes through the program's own wrapper, which is listed with its caller",
     ["tryWaits64()", "legalfunc$invoke_ji", "waits64()"], []),
    ("the C library's stream callbacks are taken to reach only its own functions",
     [], ["printf_core"]),
    ("a library template that runs the game's own code is not exempt",
     ["zatpuzzl::Sort()::$_0 user"], []),
    ("the page's wrappers call back whatever index they are given",
     ["dynCall_v"], []),
    ("a function stored only in the data is reached by indirect calls of its type, and waits not",
     [], ["drawsOnly()"]),
]


def main():
    with tempfile.TemporaryDirectory() as work:
        wat = os.path.join(work, "program.wat")
        out = os.path.join(work, "sleepers")
        with open(wat, "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sys.executable, SLEEPERS, wat, out], check=True, stdout=subprocess.DEVNULL)
        sys.path.insert(0, os.path.dirname(SLEEPERS))
        import sleepers
        with open(out, encoding="utf-8") as f:
            listed = set(sleepers.rejoined(f.read()))
    failed = 0
    for what, present, absent in CASES:
        wrong = [n for n in present if n not in listed] + [n for n in absent if n in listed]
        if wrong:
            failed += 1
            print("FAIL %s: %s" % (what, ", ".join(wrong)))
    # A name asyncify would split at its commas is refused rather than listed half.
    if sleepers.rejoined("f(a, b),g(c)") != ["f(a, b)", "g(c)"]:
        failed += 1
        print("FAIL names with commas inside brackets are not read whole")
    print("%d of %d cases hold" % (len(CASES) + 1 - failed, len(CASES) + 1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
