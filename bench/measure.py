"""Start-up cost of orviZILCAMSub.exe under Wine, against floor programs.

Runs every command once per round, in the same order each round, so that the
machine's noise falls on all of them alike; reports the median CPU time (user
plus system of the Wine process) and wall time, and each command's ratio to its
own floor: the do-nothing executable for the commands that never touch the
window system, a program that loads it and walks the top-level windows for
-c3. Runs inside the build's Wine prefix (wine/with-prefix), every program
through the build's launcher (wine/run).
"""
import argparse
import contextlib
import os
import statistics
import subprocess
import time

DO_NOTHING = "do-nothing"
WINDOW_SYSTEM = "window-system floor"


def run_once(argv, cwd):
    start = time.perf_counter()
    # Standard output goes to a pipe, as it does for the main application.
    process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdout.read()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} exited with {process.returncode}")
    return usage.ru_utime + usage.ru_stime, wall


@contextlib.contextmanager
def held_block(launcher, cwd, name):
    """The named block, created and held by camsub-bench-hold-block.exe until
    its standard input closes."""
    holder = subprocess.Popen([launcher, "camsub-bench-hold-block.exe", name], cwd=cwd,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        if holder.stdout.readline().strip() != b"ready":
            raise SystemExit("the block holder did not start")
        yield
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)
        holder.stdout.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the build's launcher, wine/run")
    parser.add_argument("--dir", required=True, help="folder holding the executables")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--markdown", help="write the table here too")
    args = parser.parse_args()

    block_name = f"camsub-bench-{os.getpid()}"
    block = ["-s", block_name]
    # (name, command line, name of its floor)
    commands = [
        (DO_NOTHING, ["camsub-bench-do-nothing.exe", "-d0", "-c0"] + block, DO_NOTHING),
        (WINDOW_SYSTEM, ["camsub-bench-window-system-floor.exe", "-d0", "-c3"] + block, DO_NOTHING),
        ("-c0", ["orviZILCAMSub.exe", "-d0", "-c0"] + block, DO_NOTHING),
        ("-c1", ["orviZILCAMSub.exe", "-d0", "-c1"] + block, DO_NOTHING),
        ("-c2", ["orviZILCAMSub.exe", "-d0", "-c2"] + block, DO_NOTHING),
        ("-c5", ["orviZILCAMSub.exe", "-d0", "-c5"] + block, DO_NOTHING),
        ("-c3 (no main application)", ["orviZILCAMSub.exe", "-d0", "-c3"] + block, WINDOW_SYSTEM),
    ]
    samples = {name: ([], []) for name, _, _ in commands}
    with held_block(args.wine, args.dir, block_name):
        for _ in range(3):  # warm the prefix and the page cache
            for _, argv, _ in commands:
                run_once([args.wine] + argv, args.dir)
        for _ in range(args.runs):
            for name, argv, _ in commands:
                cpu, wall = run_once([args.wine] + argv, args.dir)
                samples[name][0].append(cpu)
                samples[name][1].append(wall)

    cpu = {name: statistics.median(times[0]) for name, times in samples.items()}
    wall = {name: statistics.median(times[1]) for name, times in samples.items()}
    lines = [
        "| command | floor | median CPU (ms) | CPU ratio | median wall (ms) | wall ratio |",
        "|---|---|---|---|---|---|",
    ]
    for name, _, floor in commands:
        lines.append(f"| {name} | {'—' if floor == name else floor} | {cpu[name] * 1000:.1f} | {cpu[name] / cpu[floor]:.2f} "
                     f"| {wall[name] * 1000:.1f} | {wall[name] / wall[floor]:.2f} |")
    table = "\n".join(lines)
    print(f"{args.runs} interleaved runs of each command under Wine, each against its floor:\n")
    print(table)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as out:
            out.write(table + "\n")


if __name__ == "__main__":
    main()
