// The memory of the browser's renderer processes, from /proc, for the web benchmarks.
import fs from "node:fs";

// {all, tab, tabPrivate, pid}: `all` the resident memory of every renderer process of the
// browser started with `profile` (or by `browserPid`); `tab` that of the processes that run a
// dedicated worker (the page's import workers; the browser's other renderers run none);
// `tabPrivate` the part of theirs not shared with other processes' files (the browser's own
// code is mapped by each); `pid` the tab's process.
export function rendererMemory(browserPid, profile) {
  const found = { all: 0, tab: 0, tabPrivate: 0 };
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!cmd.includes("--type=renderer")) continue;
      if (!cmd.includes(`--user-data-dir=${profile}`) && Number(stat.split(" ")[3]) !== browserPid) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const kb = (field) => Number((status.match(new RegExp(field + ":\\s+(\\d+)")) || [0, 0])[1]) * 1024;
      found.all += kb("VmRSS");
      const threads = fs.readdirSync(`/proc/${pid}/task`).map((t) => {
        try { return fs.readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8"); } catch { return ""; }
      });
      if (threads.some((name) => name.startsWith("DedicatedWorker"))) {
        found.pid = pid;
        found.tab += kb("VmRSS");
        found.tabPrivate += kb("RssAnon") + kb("RssShmem");
      }
    } catch {
      // gone meanwhile
    }
  }
  return found;
}
