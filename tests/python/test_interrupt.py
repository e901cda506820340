"""Ctrl-C stops a running fit within a fraction of a second, and fits let other Python threads run.

A child interpreter starts a fit that would run for minutes, the test sends it
a real SIGINT, and the child reports when KeyboardInterrupt reached it and
that a fit afterwards still works (the interrupted one left nothing behind).
"""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import korfit

# Far above the 20 ms between the fit's looks at pending signals, to absorb a
# loaded machine and the sanitizer build; the measured delays are printed.
LATENCY_BOUND = 2.0

CHILD = textwrap.dedent("""
    import sys, time
    import numpy as np
    import korfit

    generator = np.random.default_rng(5)
    # Sizes at which each search runs for seconds even on a fast machine (the
    # circle search of 400 points about 5 s, the line windows of 40000 points
    # about 10 s), so that the signal always arrives while the fit runs; both
    # look for signals many times a second.
    ring = generator.normal(0.0, 1.0, (400, 2))
    ring /= np.linalg.norm(ring, axis=1)[:, None]
    line = np.column_stack([np.linspace(0.0, 1.0, 40000), generator.normal(0.0, 0.01, 40000)])
    calls = {
        "line": lambda: korfit.fit_line(line, ignore=5),
        "circle": lambda: korfit.fit_circle(ring, ignore=3),
        "fit_many": lambda: korfit.fit_many("circle", np.tile(ring, (4, 1)), [0, 400, 800, 1200, 1600],
                                            threads=2, ignore=3),
    }
    call = calls[sys.argv[1]]
    print("ready", flush=True)
    try:
        call()
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
    fit = korfit.fit_circle(ring)
    print("after", abs(fit.radius - 1.0) < 1e-12, flush=True)
""")


@pytest.mark.parametrize("call", ["line", "circle", "fit_many"])
def test_sigint_stops_a_long_fit_with_keyboard_interrupt(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD, call], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(0.3)  # well into the fit
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        output, _ = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    lines = output.split("\n")
    assert lines[0].startswith("interrupted"), output
    delay = float(lines[0].split()[1]) - sent
    print(f"{call}: KeyboardInterrupt {delay * 1e3:.1f} ms after SIGINT")
    assert delay < LATENCY_BOUND
    assert lines[1] == "after True", output
    assert child.returncode == 0


def count_while(action):
    """How far a Python counting loop on another thread gets while action runs."""
    done = threading.Event()
    counts = [0]

    def count():
        while not done.is_set():
            counts[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    time.sleep(0.02)
    start = counts[0]
    began = time.perf_counter()
    action()
    elapsed = time.perf_counter() - began
    progress = counts[0] - start
    done.set()
    counter.join()
    return progress, elapsed


def test_another_python_thread_runs_during_a_fit():
    ring = np.random.default_rng(6).normal(0.0, 1.0, (150, 2))
    ring /= np.linalg.norm(ring, axis=1)[:, None]
    fit = lambda: korfit.fit_circle(ring, ignore=2)  # noqa: E731  (a few tenths of a second: every triple of 150 points)
    during, elapsed = count_while(fit)
    idle, _ = count_while(lambda: time.sleep(elapsed))
    print(f"counter during a {elapsed * 1e3:.0f} ms fit: {during}, during as long a sleep: {idle}")
    # holding the GIL for the whole fit would leave the counter where it was
    assert during > 0.1 * idle
