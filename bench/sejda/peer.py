"""The Sejda peer of the benchmark tasks: compiled once per run by build.sh, run with java."""
import os
import shutil
import subprocess
import sys
import tempfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_cached = {}


def sejda_command(kind, value, plan=False):
    """argv of one Sejda split ("outline" LEVEL or "size" KILOBYTES) of {in} into {out}, or None
    (after a message) when java, javac or pdfsam is missing. A plan compiles nothing: Sejda is
    listed when java and javac are there (a missing pdfsam is told when the run compiles it)."""
    if plan:
        if shutil.which("java") is None or shutil.which("javac") is None:
            return None
        return ["java", "-cp", "(compiled by the run)", "SejdaSplit", kind, str(value), "{in}",
                "{out}"]
    if "classpath" not in _cached:
        _cached["classpath"] = None
        if shutil.which("java") is None or shutil.which("javac") is None:
            print("sejda: java or javac is missing, peer skipped", file=sys.stderr)
        else:
            out = os.path.join(tempfile.gettempdir(), "quorvex-bench-sejda-%d" % os.getuid())
            done = subprocess.run([os.path.join(_HERE, "build.sh"), out], capture_output=True,
                                  text=True)
            if done.returncode != 0:
                print("sejda: %s, peer skipped" % done.stderr.strip(), file=sys.stderr)
            else:
                _cached["classpath"] = done.stdout.strip()
                # The font cache goes here, never into $HOME.
                _cached["fontcache"] = os.path.join(out, "fontcache")
                os.makedirs(_cached["fontcache"], exist_ok=True)
    if _cached["classpath"] is None:
        return None
    return ["java", "-Dorg.sambox.fontcache=" + _cached["fontcache"], "-cp",
            _cached["classpath"], "SejdaSplit", kind, str(value), "{in}", "{out}"]


def sejda_version(plan=False):
    """Which Sejda: the pdfsam package's version and the Java runtime's first line (not asked
    in a plan)."""
    if plan:
        return None
    if "version" not in _cached:
        parts = []
        done = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "pdfsam"],
                              capture_output=True, text=True)
        if done.returncode == 0 and done.stdout.strip():
            parts.append("pdfsam " + done.stdout.strip())
        try:
            done = subprocess.run(["java", "--version"], capture_output=True, text=True,
                                  timeout=60)
            lines = done.stdout.strip().splitlines()
            if lines:
                parts.append(lines[0].strip())
        except (OSError, subprocess.TimeoutExpired):
            pass
        _cached["version"] = ", ".join(parts)
    return _cached["version"]
