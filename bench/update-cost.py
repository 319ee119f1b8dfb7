#!/usr/bin/python3
"""What update mode costs per byte written, beside the same split without it.

Runs each PROGRAM (label=path, or a path) on SOURCE with SWITCHES and with SWITCHES plus -ne, in
ROUNDS interleaved rounds (the order of the runs turns each round), and prints for each the
median wall time, processor time (user + system, of the process and its threads), peak
memory, bytes written, and for -ne the ratios to the run without it: processor time, and
processor time per byte written. A program given as "taskset -c 0,1 PATH" runs pinned.

usage: update-cost.py SOURCE.pdf WORKDIR ROUNDS 'SWITCHES' PROGRAM [PROGRAM...]
  e.g. update-cost.py big.pdf /tmp/w 9 '-k 1' before=/work/baseline/quorvexcl after=build/...
"""
import os, resource, shlex, shutil, statistics, subprocess, sys, time

if len(sys.argv) < 6:
    sys.exit(__doc__.strip().splitlines()[-2])
source, work, rounds, switches = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
programs = []
for given in sys.argv[5:]:
    label, _, command = given.partition('=') if '=' in given.split()[0] else ('', '', given)
    programs.append((label or command, shlex.split(command)))


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(root, name))
               for root, _, names in os.walk(folder) for name in names)


def run(command, extra):
    out = os.path.join(work, 'out')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    tmp = os.path.join(work, 'tmp')
    os.makedirs(tmp, exist_ok=True)
    args = command + ['-h', os.path.join(work, 'log'), '-i', source, '-o', out + '/'] + \
        shlex.split(switches) + extra
    start = time.monotonic()
    process = subprocess.Popen(args, env=dict(os.environ, TMPDIR=tmp),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('%s failed with %d' % (' '.join(args), os.waitstatus_to_exitcode(status)))
    return {'wall': wall, 'cpu': usage.ru_utime + usage.ru_stime,
            'peak': usage.ru_maxrss / 1024.0, 'bytes': folder_bytes(out)}


os.makedirs(work, exist_ok=True)
runs = [(label, command, extra) for label, command in programs for extra in ([], ['-ne'])]
results = {(label, tuple(extra)): [] for label, _, extra in runs}
print('load average at the start: %.1f %.1f %.1f' % os.getloadavg())
for r in range(rounds):
    order = runs[r % len(runs):] + runs[:r % len(runs)]
    for label, command, extra in order:
        results[(label, tuple(extra))].append(run(command, extra))
print('load average at the end: %.1f %.1f %.1f' % os.getloadavg())


def median(label, extra, key):
    return statistics.median(x[key] for x in results[(label, extra)])


for label, _ in programs:
    plain, update = (label, ()), (label, ('-ne',))
    for key in (plain, update):
        wall = [x['wall'] for x in results[key]]
        print('%-10s %-6s wall %.2f s (%.2f-%.2f)  cpu %.2f s  peak %.0f MB  bytes %.1f MB' %
              (label, '-ne' if key[1] else 'plain', statistics.median(wall), min(wall),
               max(wall), median(*key, 'cpu'), median(*key, 'peak'),
               median(*key, 'bytes') / 1e6))
    cpu = median(*update, 'cpu') / median(*plain, 'cpu')
    byte = median(*update, 'bytes') / median(*plain, 'bytes')
    wall = median(*update, 'wall') / median(*plain, 'wall')
    print('%-10s -ne / plain: cpu %.2fx, bytes %.2fx, cpu per byte %.2fx, wall %.2fx' %
          (label, cpu, byte, cpu / byte, wall))
