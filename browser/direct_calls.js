// Appended to the program's script. The runtime wraps every function the program exports
// with its bookkeeping for sleeps: a count of the calls into the program under way, so that a
// sleep knows the outermost one, which it unwinds to and later calls again to carry on. The
// program's calls through its function table (every call a C++ exception could pass through
// leaves the program for the script and comes back that way) and its stack pointer's three
// calls are exported too, and are made thousands of times before the title alone: wrapped,
// each costs more than the work it carries. They are only ever made from inside a call into
// the program that is counted already (main, or the page's own calls), and the stack pointer's
// never sleep, so they go straight in: the outermost call and what a sleep unwinds to stay as
// they were. (The window's key and mouse handlers reach the program through the same table
// calls; they never sleep.)
(function () {
  const direct = /^(dynCall_\w+|stackSave|stackRestore|stackAlloc)$/;
  // The export each of them binds to on its first call, read from the binding itself (the
  // exports' own names are shortened in the program).
  const keys = [];
  for (const name of Object.keys(Module)) {
    if (!direct.test(name) || typeof Module[name] !== "function") continue;
    const bound = /Module\["asm"\]\["(\w+)"\]/.exec(String(Module[name]));
    if (bound) keys.push(bound[1]);
  }
  const instrument = Asyncify.instrumentWasmExports;
  Asyncify.instrumentWasmExports = function (exports) {
    const wrapped = instrument(exports);
    for (const key of keys) if (typeof exports[key] === "function") wrapped[key] = exports[key];
    return wrapped;
  };
})();
