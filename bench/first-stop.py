#!/usr/bin/python3
"""How many fragments lose their jumps when one SIGINT comes during the navigation pass.

Runs `quorvexcl -h LOG -i SOURCE -o OUT/ -k 1 -ne` (or the switches given after --) once without
a signal, to count its fragments and time its pass (from the first fragment published in OUT to
the end), then once per moment: moment k of MOMENTS sends one SIGINT as soon as k/MOMENTS of the
fragments are published (moment 0: the first one), and reads from standard error how many were
written without their jumps ("... fragments written without the jumps ...: N, the first ...") or
that the pass was finished ("... it was finished first ..."). Prints one line per moment: the
fragments published at the signal, the time from the signal to the end, and the fragments that
lost their jumps.

usage: first-stop.py QUORVEXCL SOURCE.pdf WORKDIR [MOMENTS=20] [-- SWITCHES]
"""
import os, re, shutil, signal, subprocess, sys, time

args = sys.argv[1:]
switches = ['-k', '1', '-ne']
if '--' in args:
    switches = args[args.index('--') + 1:]
    args = args[:args.index('--')]
if len(args) < 3:
    sys.exit(__doc__.strip().splitlines()[-1])
program, source, work = args[0], args[1], args[2]
moments = int(args[3]) if len(args) > 3 else 20


def published_count(out):
    with os.scandir(out) as entries:
        return sum(1 for e in entries if e.name.lower().endswith('.pdf'))


def run(stop_at):
    """One run; stop_at: the published count at which SIGINT goes (None: never)."""
    shutil.rmtree(work, ignore_errors=True)
    out, tmp = os.path.join(work, 'out'), os.path.join(work, 'tmp')
    os.makedirs(out)
    os.makedirs(tmp)
    command = [program, '-h', os.path.join(work, 'status.log'), '-i', source,
               '-o', out + '/'] + switches
    start = time.monotonic()
    process = subprocess.Popen(command, env=dict(os.environ, TMPDIR=tmp),
                               stderr=subprocess.PIPE, text=True)
    first = None
    signalled = None
    at_signal = 0
    while process.poll() is None:
        count = published_count(out)
        if first is None and count > 0:
            first = time.monotonic()
        if stop_at is not None and signalled is None and count >= stop_at:
            process.send_signal(signal.SIGINT)
            signalled = time.monotonic()
            at_signal = count
        time.sleep(0.0005)
    errors = process.stderr.read()
    process.wait()
    end = time.monotonic()
    stripped = 0
    found = re.search(r'written without the jumps[^:]*: (\d+), the first', errors)
    if found:
        stripped = int(found.group(1))
    finished = 'it was finished first' in errors
    return {
        'published': published_count(out),
        'at_signal': at_signal,
        'after_signal': end - signalled if signalled is not None else None,
        'pass': end - first if first is not None else None,
        'whole': end - start,
        'stripped': stripped,
        'finished': finished,
        'status': process.returncode,
    }


whole = run(None)
total = whole['published']
print('undisturbed: %d fragments, %.2f s in all, the pass %.2f s from the first one published'
      % (total, whole['whole'], whole['pass'] or 0))
lost = []
for k in range(moments):
    threshold = max(1, k * total // moments)
    result = run(threshold)
    if result['after_signal'] is None:
        print('moment %2d (at %d published): the run ended first' % (k, threshold))
        continue
    lost.append(result['stripped'])
    print('moment %2d: signal at %4d published, end %.2f s later, %4d of %d without their jumps%s'
          % (k, result['at_signal'], result['after_signal'], result['stripped'],
             result['published'], ' (pass finished)' if result['finished'] else ''))
if lost:
    print('fragments without their jumps: %d of %d moments lost any; %d in all, at most %d'
          % (sum(1 for n in lost if n > 0), len(lost), sum(lost), max(lost)))
