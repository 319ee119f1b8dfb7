"""What the benchmark runner (bench/run-all) and the task files (bench/tasks/*.py) share.

A task file defines tasks(ctx) and returns a list of Task; each Task lists the Tools that do the
same job, ours first. The runner runs every tool as a child process: one warm-up round, then N
timed rounds with the tools' order rotated each round. Each run gets a fresh empty output folder,
its output is checked before its time counts, and the folder is removed before the next run.

Standard library only; run with /usr/bin/python3.
"""

import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# Output files above this size get qpdf's full check on the warm-up round only (check_pdf).
BIG_CHECK_BYTES = 8 * 1024 * 1024


class Tool:
    """One program doing a task's job.

    argv: list of strings; "{in}" stands for the input path, "{out}" for a fresh empty folder.
    check(outdir): None when the output is fine, else a string saying what is wrong.
    env: environment variables added for this tool's runs.
    version: the peer's version text when its program cannot say it (a Java class, say).
    slow_above: a slow peer runs only on inputs of at most this many pages unless --with-slow is
        given (None: on every input); the table then says "opt-in" and a note names the sizes.
    """

    def __init__(self, name, argv, check=None, env=None, timeout=900, slow_above=None,
                 version=None):
        self.name = name
        self.argv = list(argv)
        self.check = check
        self.env = dict(env or {})
        self.timeout = timeout
        self.slow_above = slow_above
        self.version = version  # said under the table; None: asked of the program itself


class Task:
    """One job measured on one input: its tools, ours named "ours" (or else the first)."""

    def __init__(self, name, pages, tools, input=None, note=None, rounds=None, warm_up=True,
                 most_rounds=None):
        self.name = name
        self.pages = pages
        self.tools = list(tools)
        self.input = input  # the path "{in}" stands for; the runner fills it from pages if None
        self.note = note  # said under the table (e.g. what the figure does and does not count)
        # At least this many timed rounds: a run of a few milliseconds needs more than the
        # runner's default for a steady median.
        self.rounds = rounds
        # For a run of many minutes: no warm-up (its first round is timed and fully checked) and
        # at most this many timed rounds, whatever the runner's --rounds.
        self.warm_up = warm_up
        self.most_rounds = most_rounds


class Run:
    """One timed run of one tool."""

    def __init__(self, wall, cpu, maxrss_kb, error):
        self.wall = wall
        self.cpu = cpu
        self.maxrss_kb = maxrss_kb
        self.error = error  # None when the run succeeded and its output passed the check


class ToolResult:
    """A tool's figures over the timed rounds of one task."""

    def __init__(self, tool):
        self.tool = tool
        self.runs = []
        self.skipped = None  # why the tool did not run at all
        self.opt_in = False  # skipped because it is a slow peer on a large input
        self.error = None  # the first failure: the tool's figures are then not trusted

    @property
    def ok(self):
        return self.skipped is None and self.error is None and bool(self.runs)

    def stat(self, field, fn):
        values = [getattr(run, field) for run in self.runs]
        return fn(values) if values else None

    def median_wall(self):
        return self.stat("wall", statistics.median)


def _first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return ""


def _last_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def _version_of(cmd):
    """A peer's version line, found with the usual flags; "" when none answers."""
    for flag in ("--version", "-v", "-V", "version"):
        try:
            proc = subprocess.run([cmd, flag], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=10, text=True, errors="replace")
        except (OSError, subprocess.TimeoutExpired):
            continue
        line = _first_line(proc.stdout)
        if line and any(ch.isdigit() for ch in line) and "usage" not in line.lower():
            return line
    return ""


def _read_cmake_cache(build_dir):
    values = {}
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if ":" in line and "=" in line and not line.startswith(("#", "//")):
                    key, rest = line.split(":", 1)
                    values[key] = rest.split("=", 1)[1].strip()
    except OSError:
        pass
    return values


class Context:
    """What a task file is given: inputs, our programs, peers, checks."""

    def __init__(self, build_dir, inputs, with_slow=False, rounds=5, work_dir=None,
                 corpus_dir=None, verbose=False, plan_only=False):
        self.build_dir = os.path.abspath(build_dir)
        # Only listing the tasks (run-all --list): nothing is built, made, run or written, the
        # inputs may not exist yet and their page counts are the sizes planned.
        self.plan_only = plan_only
        self.cache = _read_cmake_cache(self.build_dir)
        self.inputs = list(inputs)  # (pages, path)
        self.with_slow = with_slow
        self.rounds = rounds
        self.corpus_dir = corpus_dir
        self.verbose = verbose
        self._pages = {}
        if plan_only:
            self.work_dir = None
            self._pages = {os.path.abspath(path): pages for pages, path in self.inputs}
        else:
            self.work_dir = work_dir or tempfile.mkdtemp(prefix="quorvex-bench-")
            os.makedirs(self.work_dir, exist_ok=True)
        self._versions = {}
        self.thorough = True  # our warm-up's outputs get the full checks (check_pdf)
        timer = os.path.join(self.build_dir, "bench", "bench_time")
        self.timer = timer if os.access(timer, os.X_OK) else None  # see run_once
        self.messages = []  # said once, under the table (missing peers, skipped tasks)

    # --- programs -----------------------------------------------------------------------------
    def exe(self, name):
        """Absolute path of a program of the Release build (bench drivers, apps)."""
        direct = os.path.join(self.build_dir, "bench", name)
        if os.path.isfile(direct):
            return direct
        for root, dirs, files in os.walk(self.build_dir):
            dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "inputs", "work", "Testing")]
            if name in files and os.access(os.path.join(root, name), os.X_OK):
                return os.path.join(root, name)
        return direct  # missing: the tool is skipped with a message when it would run

    def have(self, cmd):
        """True when the peer command is on PATH (or is an existing program path)."""
        if os.sep in cmd:
            return os.path.isfile(cmd) and os.access(cmd, os.X_OK)
        return shutil.which(cmd) is not None

    def built_with(self, option):
        """True when the build's CMake cache has this option on (e.g. "QUORVEX_WITH_QT")."""
        return self.cache.get(option, "").upper() in ("ON", "1", "TRUE", "YES", "Y")

    def graphical(self, name):
        """True when the build has the graphical back end; else says, under the table, that the
        task `name` is not run (a plan of a folder not built yet: that it runs once built)."""
        if self.built_with("QUORVEX_WITH_QT"):
            return True
        if self.plan_only and not self.cache:
            self.say("%s: runs when the build has the graphical back end (not built yet)" % name)
        else:
            self.say("%s: not run, the build has no graphical back end (Qt 6 not found, or "
                     "QUORVEX_WITH_QT=OFF)" % name)
        return False

    def slow_ok(self, pages):
        """True when slow peers may run: small inputs, or --with-slow given."""
        return self.with_slow or pages < 200

    def corpus(self, name):
        """Path of a file of the shared corpus."""
        return os.path.join(self.corpus_dir or "", name)

    def version(self, cmd):
        if cmd not in self._versions:
            self._versions[cmd] = _version_of(cmd) if self.have(cmd) else ""
        return self._versions[cmd]

    def pages(self, path, expected=None):
        """Page count read with our library's driver, checked against qpdf --show-npages, and
        against expected when given. A plan counts nothing: it answers the planned inputs' sizes
        and, for any other file, expected."""
        path = os.path.abspath(path)
        if path in self._pages:
            return self._pages[path]
        if self.plan_only:
            if expected is None:
                raise RuntimeError("%s: its page count is not known without reading it" % path)
            return expected
        driver = self.exe("bench_drive_page_count")
        ours = None
        if self.have(driver):
            proc = subprocess.run([driver, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True)
            if proc.returncode == 0 and proc.stdout.strip().isdigit():
                ours = int(proc.stdout.strip())
            else:
                raise RuntimeError("%s: our library cannot count its pages (status %d) %s" %
                                   (path, proc.returncode, _first_line(proc.stderr)))
        theirs = None
        if self.have("qpdf"):
            proc = subprocess.run(["qpdf", "--show-npages", path], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
            if proc.stdout.strip().isdigit():
                theirs = int(proc.stdout.strip())
        if ours is None and theirs is None:
            raise RuntimeError("%s: no page count (neither bench_drive_page_count nor qpdf)" % path)
        if ours is not None and theirs is not None and ours != theirs:
            raise RuntimeError("%s: our library counts %d pages, qpdf %d" % (path, ours, theirs))
        count = ours if ours is not None else theirs
        if expected is not None and count != expected:
            raise RuntimeError("%s has %d pages, %d expected" % (path, count, expected))
        self._pages[path] = count
        return count

    # --- checks -------------------------------------------------------------------------------
    def check_pdfs(self, outdir, count=None, min_count=None):
        """The *.pdf files below outdir: how many (exactly count, or at least min_count), and
        qpdf on the first, middle and last of them (see check_pdf)."""
        found = []
        for root, _, files in os.walk(outdir):
            found.extend(os.path.join(root, f) for f in files if f.lower().endswith(".pdf"))
        found.sort()
        if count is not None and len(found) != count:
            return "%d PDF files, %d expected" % (len(found), count)
        if min_count is not None and len(found) < min_count:
            return "%d PDF files, at least %d expected" % (len(found), min_count)
        if not found:
            return "no PDF file written"
        for path in sorted({found[0], found[len(found) // 2], found[-1]}):
            problem = self.check_pdf(path)
            if problem is not None:
                return problem
        return None

    def check_pdf(self, path):
        """qpdf --check on one PDF. qpdf --check reads every object (16 s on the 4680-page
        input), so a file above BIG_CHECK_BYTES gets it on our warm-up's output only; any other
        run's copy is then opened and its pages counted (qpdf --show-npages)."""
        if not self.have("qpdf"):
            return None
        full = self.thorough or os.path.getsize(path) <= BIG_CHECK_BYTES
        argv = ["qpdf", "--check" if full else "--show-npages", path]
        proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace")
        if proc.returncode != 0 or (not full and not _first_line(proc.stdout).isdigit()):
            return "qpdf %s %s: status %d: %s" % (argv[1], os.path.basename(path),
                                                  proc.returncode,
                                                  _first_line(proc.stdout[-400:]))
        return None

    def check_text(self, outdir_or_file, min_bytes=1):
        """A text file (or the files below a folder) holding at least min_bytes bytes."""
        total = 0
        if os.path.isdir(outdir_or_file):
            for root, _, files in os.walk(outdir_or_file):
                total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
        elif os.path.isfile(outdir_or_file):
            total = os.path.getsize(outdir_or_file)
        else:
            return "no text written (%s missing)" % outdir_or_file
        if total < min_bytes:
            return "%d bytes of text, at least %d expected" % (total, min_bytes)
        return None

    def say(self, message):
        if message not in self.messages:
            self.messages.append(message)
        print("  note: " + message, flush=True)


# --- running ------------------------------------------------------------------------------------

def _argv_for(tool, input_path, outdir):
    return [a.replace("{in}", input_path).replace("{out}", outdir) for a in tool.argv]


def _missing(ctx, tool):
    """Why the tool cannot run (its program is missing), or None."""
    if not tool.argv:
        return "no command"
    program = tool.argv[0]
    if "{" in program:
        return None
    if ctx.have(program):
        return None
    if os.sep in program:
        return "%s is not built (%s missing)" % (os.path.basename(program), program)
    return "%s is not on PATH" % program


# A child forked straight from this runner reports the runner's own resident size (tens of MB
# after a large output was checked) as its floor of ru_maxrss, so each tool runs under a small
# timer: the build's bench_time (bench/bench_time.cpp), which also times the tool itself from
# its start to its end, without the timer's own start (some 17 ms on a busy virtual machine),
# else GNU time, whose report gives CPU time and peak but whose wall time would be too coarse.
GNU_TIME = "/usr/bin/time"


def measured_by(ctx=None):
    """How the times and the peak memory are measured, for the table's header."""
    if ctx is not None and ctx.timer:
        return ("wall time, CPU time and peak memory as bench_time reports them for each run, "
                "from the tool's start to its end")
    if os.access(GNU_TIME, os.X_OK):
        return "CPU time and peak memory as GNU time reports them for each run"
    return ("CPU time and peak memory from wait4 (GNU time is not installed, so the peak "
            "includes the runner's own resident size)")


def _read_usage(path):
    """(user + system seconds, peak KB, wall seconds or None) from the timer's report, or None."""
    try:
        with open(path) as f:
            fields = _last_line(f.read()).split()
        wall = float(fields[3]) if len(fields) > 3 else None
        return float(fields[0]) + float(fields[1]), int(fields[2]), wall
    except (OSError, ValueError, IndexError):
        return None


def _wait(proc, deadline):
    """(wait status, resource usage, timed out) of the child, ended by SIGKILL at the deadline.
    Woken by the child's end itself where the kernel can tell it (a pidfd), so that a run of a
    few milliseconds is not rounded up to the next poll."""
    try:
        pidfd = os.pidfd_open(proc.pid)
    except (AttributeError, OSError):
        pidfd = None
    if pidfd is not None:
        try:
            poller = select.poll()
            poller.register(pidfd, select.POLLIN)
            remaining = max(0.0, deadline - time.perf_counter())
            ended = bool(poller.poll(int(remaining * 1000) + 1))
        finally:
            os.close(pidfd)
        if ended:
            _, status, usage = os.wait4(proc.pid, 0)
            return status, usage, False
    else:
        while time.perf_counter() <= deadline:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                return status, usage, False
            time.sleep(0.002)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        proc.kill()
    _, status, usage = os.wait4(proc.pid, 0)
    return status, usage, True


def run_once(ctx, tool, input_path, scratch):
    """Runs the tool once into a fresh folder; checks, then removes its output."""
    outdir = tempfile.mkdtemp(prefix="out-", dir=scratch)
    tmpdir = tempfile.mkdtemp(prefix="tmp-", dir=scratch)
    log_path = os.path.join(scratch, "log.txt")
    usage_path = os.path.join(scratch, "usage.txt")
    env = dict(os.environ)
    env["TMPDIR"] = tmpdir  # every tool's temporary files land in the same place, then go
    env.update(tool.env)
    argv = _argv_for(tool, input_path, outdir)
    timed = bool(ctx.timer) or os.access(GNU_TIME, os.X_OK)
    if timed:
        if os.path.exists(usage_path):
            os.remove(usage_path)
        if ctx.timer:
            argv = [ctx.timer, usage_path, "--"] + argv
        else:
            argv = [GNU_TIME, "-f", "%U %S %M", "-o", usage_path, "--"] + argv
    error = None
    with open(log_path, "wb") as log:
        start = time.perf_counter()
        try:
            # A session of its own, so that a timeout ends the tool too, not only GNU time.
            proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    env=env, cwd=outdir, start_new_session=True)
        except OSError as exc:
            shutil.rmtree(outdir, ignore_errors=True)
            shutil.rmtree(tmpdir, ignore_errors=True)
            return Run(0.0, 0.0, 0, "cannot start: %s" % exc)
        status, usage, timed_out = _wait(proc, start + tool.timeout)
        if timed_out:
            error = "timed out after %d s" % tool.timeout
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
    cpu, maxrss = usage.ru_utime + usage.ru_stime, usage.ru_maxrss
    reported = _read_usage(usage_path) if timed else None
    if reported is not None:
        cpu, maxrss, timed_wall = reported
        if timed_wall is not None and not timed_out:
            wall = timed_wall
    if error is None and proc.returncode != 0:
        with open(log_path, "rb") as log:
            tail = log.read()[-300:].decode("utf-8", "replace")
        error = "exit status %d %s" % (proc.returncode, _last_line(tail))
    if error is None and tool.check is not None:
        error = tool.check(outdir)
    shutil.rmtree(outdir, ignore_errors=True)
    shutil.rmtree(tmpdir, ignore_errors=True)
    return Run(wall, cpu, maxrss, error)


def run_task(ctx, task, rounds):
    """Warm-up round (unless the task has none), then rounds timed rounds with the tools' order
    rotated each round."""
    rounds = max(rounds, task.rounds or 0)
    if task.most_rounds is not None:
        rounds = min(rounds, task.most_rounds)
    results = [ToolResult(tool) for tool in task.tools]
    for result in results:
        limit = result.tool.slow_above
        if limit is not None and task.pages > limit and not ctx.with_slow:
            # Said once under the table (see opt_in_notes), not as a missing program.
            result.skipped = "opt-in (--with-slow)"
            result.opt_in = True
            continue
        result.skipped = _missing(ctx, result.tool)
        if result.skipped:
            ctx.say("%s, %d pages: %s skipped: %s" % (task.name, task.pages, result.tool.name,
                                                        result.skipped))
    active = [r for r in results if r.skipped is None]
    if not active:
        return results
    ours = ours_of(results)
    scratch = tempfile.mkdtemp(prefix="task-", dir=ctx.work_dir)
    try:
        first = 0 if task.warm_up else 1
        for round_index in range(first, rounds + 1):  # round 0 is the warm-up
            shift = round_index % len(active)
            for result in active[shift:] + active[:shift]:
                if result.error is not None:
                    continue
                ctx.thorough = round_index == first and result is ours
                run = run_once(ctx, result.tool, task.input, scratch)
                if run.error is not None:
                    result.error = run.error
                    print("  %s: %s failed: %s" % (task.name, result.tool.name, run.error),
                          flush=True)
                elif round_index > 0:
                    result.runs.append(run)
    finally:
        ctx.thorough = True
        shutil.rmtree(scratch, ignore_errors=True)
    return results


def ours_of(results):
    for result in results:
        if result.tool.name == "ours":
            return result
    return results[0] if results else None


def fastest_peer(results):
    ours = ours_of(results)
    peers = [r for r in results if r is not ours and r.ok]
    return min(peers, key=lambda r: r.median_wall()) if peers else None


def fmt_seconds(value):
    if value is None:
        return "-"
    if value < 1:
        return "%.0f ms" % (value * 1000)
    if value < 10:
        return "%.2f s" % value
    return "%.1f s" % value


def fmt_mb(kb):
    return "-" if kb is None else "%.0f MB" % (kb / 1024.0)


def cell(result):
    """A tool's cell in the main table: median wall time, or why there is none."""
    if result is None:
        return ""
    if result.opt_in:
        return "opt-in"
    if result.skipped:
        return "skipped"
    if result.error:
        return "FAILED"
    return fmt_seconds(result.median_wall())


def ratio(results):
    """Fastest peer's median over ours: above 1, ours is that many times faster."""
    ours = ours_of(results)
    peer = fastest_peer(results)
    if ours is None or not ours.ok or peer is None:
        return "-"
    return "%.1fx vs %s" % (peer.median_wall() / ours.median_wall(), peer.tool.name)


def opt_in_notes(done):
    """One line per slow peer left out on large inputs: which task, which sizes, how to add it."""
    skipped = {}
    for task, results in done:
        for result in results:
            if result.opt_in:
                key = (result.tool.name, result.tool.slow_above)
                skipped.setdefault(key, {}).setdefault(task.name, []).append(task.pages)
    lines = []
    for (tool, limit), by_task in skipped.items():
        where = "; ".join("%s at %s pages" % (name, ", ".join(str(p) for p in sorted(set(sizes))))
                          for name, sizes in by_task.items())
        if limit <= 0:
            when = "runs only with `bench/run-all --with-slow`"
        else:
            when = ("runs by default on inputs of at most %d pages, on every input with "
                    "`bench/run-all --with-slow`" % limit)
        lines.append("%s is a slow peer here and %s; left out of this run: %s." % (tool, when,
                                                                                 where))
    return lines


def log(*parts):
    print(*parts, flush=True)
    sys.stdout.flush()
