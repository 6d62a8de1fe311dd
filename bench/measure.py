"""Start-up cost of orviZILCAMSub.exe under Wine, against a do-nothing exe.

Runs every command once per round, in the same order each round, so that the
machine's noise falls on all of them alike; reports the median CPU time (user
plus system of the Wine process) and wall time, and each command's ratio to the
do-nothing executable.
"""
import argparse
import os
import statistics
import subprocess
import time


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
    if process.returncode not in (0,):
        raise SystemExit(f"{' '.join(argv)} exited with {process.returncode}")
    return usage.ru_utime + usage.ru_stime, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="folder holding the executables")
    parser.add_argument("--block", required=True, help="name of the held block")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--markdown", help="write the table here too")
    args = parser.parse_args()

    block = ["-s", args.block]
    commands = [
        ("do-nothing", ["camsub-bench-do-nothing.exe", "-d0", "-c0"] + block),
        ("-c0", ["orviZILCAMSub.exe", "-d0", "-c0"] + block),
        ("-c1", ["orviZILCAMSub.exe", "-d0", "-c1"] + block),
        ("-c2", ["orviZILCAMSub.exe", "-d0", "-c2"] + block),
        ("-c5", ["orviZILCAMSub.exe", "-d0", "-c5"] + block),
        ("-c3 (no main application)", ["orviZILCAMSub.exe", "-d0", "-c3"] + block),
    ]
    samples = {name: ([], []) for name, _ in commands}
    for _ in range(3):  # warm the prefix and the page cache
        for _, argv in commands:
            run_once(["wine"] + argv, args.dir)
    for _ in range(args.runs):
        for name, argv in commands:
            cpu, wall = run_once(["wine"] + argv, args.dir)
            samples[name][0].append(cpu)
            samples[name][1].append(wall)

    base_cpu = statistics.median(samples["do-nothing"][0])
    base_wall = statistics.median(samples["do-nothing"][1])
    lines = [
        f"| command | median CPU (ms) | CPU ratio | median wall (ms) | wall ratio |",
        f"|---|---|---|---|---|",
    ]
    for name, _ in commands:
        cpu = statistics.median(samples[name][0])
        wall = statistics.median(samples[name][1])
        lines.append(f"| {name} | {cpu * 1000:.1f} | {cpu / base_cpu:.2f} | {wall * 1000:.1f} | {wall / base_wall:.2f} |")
    table = "\n".join(lines)
    print(f"{args.runs} interleaved runs of each command under Wine:\n")
    print(table)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as out:
            out.write(table + "\n")


if __name__ == "__main__":
    main()
