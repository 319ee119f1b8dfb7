#!/usr/bin/python3
"""How long quorvexcl takes to end after a second SIGINT, with many update-mode fragments held.

Runs `quorvexcl -h LOG -i SOURCE -o OUT/ -k 1 -ne` (or the switches given after --), sends the
first SIGINT once HELD fragments are held in the run's job folder, the second one DELAY seconds
later, and prints the held count, the time from the second signal to the end, the exit status,
the fragments published and kept, and, with --check, every jump that leads nowhere (pikepdf; run
with /usr/bin/python3).

usage: second-stop.py QUORVEXCL SOURCE.pdf WORKDIR [HELD=1000] [DELAY=0.2] [--check] [-- SWITCHES]
"""
import glob, os, shutil, signal, subprocess, sys, time

args = sys.argv[1:]
switches = None
if '--' in args:
    switches = args[args.index('--') + 1:]
    args = args[:args.index('--')]
check = '--check' in args
args = [a for a in args if a != '--check']
if len(args) < 3:
    sys.exit(__doc__.strip().splitlines()[-1])
program, source, work = args[0], args[1], args[2]
held_wanted = int(args[3]) if len(args) > 3 else 1000
delay = float(args[4]) if len(args) > 4 else 0.2

shutil.rmtree(work, ignore_errors=True)
out, tmp = os.path.join(work, 'out'), os.path.join(work, 'tmp')
os.makedirs(out)
os.makedirs(tmp)
log = os.path.join(work, 'status.log')
env = dict(os.environ, TMPDIR=tmp)
command = [program, '-h', log, '-i', source, '-o', out + '/'] + (switches or ['-k', '1', '-ne'])
process = subprocess.Popen(command, env=env, stderr=subprocess.PIPE, text=True)


def held_files():
    return [p for p in glob.glob(os.path.join(tmp, '**', '*.pdf'), recursive=True)
            if not os.path.basename(p).startswith('kept-')]


held = 0
while process.poll() is None:
    held = len(held_files())
    if held >= held_wanted:
        break
    time.sleep(0.01)
process.send_signal(signal.SIGINT)
time.sleep(delay)
held_at_second = len(held_files())


def cpu_seconds(pid):
    fields = open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


cpu_before = cpu_seconds(process.pid)
second = time.monotonic()
process.send_signal(signal.SIGINT)
errors = process.stderr.read()
_, status, usage = os.wait4(process.pid, 0)
took = time.monotonic() - second
process.returncode = os.waitstatus_to_exitcode(status)
cpu_after = usage.ru_utime + usage.ru_stime
published = [p for p in os.listdir(out) if p.endswith('.pdf')]
partial = [p for p in os.listdir(out) if not p.endswith('.pdf')]
kept = glob.glob(os.path.join(tmp, '**', 'kept-*'), recursive=True)
print('held at the first signal %d, at the second %d' % (held, held_at_second))
print('second signal to the end: %.2f s (%.2f s of processor time), exit status %d' %
      (took, cpu_after - cpu_before, process.returncode))
print('published %d, kept %d, other files in the output folder %d' %
      (len(published), len(kept), len(partial)))
print('last line of standard error: %s' % (errors.strip().splitlines() or [''])[-1])
if check:
    here = os.path.dirname(os.path.abspath(__file__))
    header = open(os.path.join(here, '..', 'tests', 'support', 'jump_summary.h')).read()
    script = header.split('R"(', 1)[1].rsplit(')"', 1)[0]
    checker = os.path.join(work, 'jumps.py')
    open(checker, 'w').write(script)
    files = sorted(os.path.join(out, p) for p in published)
    bad = 0
    jumps = 0
    for start in range(0, len(files), 200):
        result = subprocess.run(['/usr/bin/python3', checker] + files[start:start + 200],
                                capture_output=True, text=True)
        lines = result.stdout.splitlines()
        jumps += sum(1 for line in lines if ' -> ' in line)
        bad += sum(1 for line in lines if 'BAD' in line)
        if result.returncode != 0:
            print(result.stderr)
            bad += 1
    print('jumps %d, leading nowhere %d' % (jumps, bad))
