#!/usr/bin/env python3
"""Runs the benchmarks side by side and prints the table with ratios and
the targets. Usage: bench.py CORE_BENCH_EXE PIXELMATCH_DIR WORK_DIR"""
import json
import os
import platform
import subprocess
import sys


def median_ms(entries, name):
    for e in entries:
        if e.get("run_name") == name and e.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[e["time_unit"]]
            return e["real_time"] * scale
    return None


def machine_line():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


def main():
    exe, pixelmatch_dir, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    subprocess.run([exe, "--write-inputs", work], check=True)
    out = os.path.join(work, "core.json")
    subprocess.run([exe, "--benchmark_repetitions=15", "--benchmark_report_aggregates_only=true",
                    "--benchmark_min_time=0.05", f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        entries = json.load(f)["benchmarks"]

    peers = {}
    try:
        lines = subprocess.run(["node", os.path.join(pixelmatch_dir, "bench.mjs"),
                                os.path.join(work, "typical.bmp"), os.path.join(work, "noise.bmp")],
                               check=True, capture_output=True, text=True).stdout.splitlines()
        for line in lines:
            r = json.loads(line)
            peers[r["name"]] = r["median_ms"]
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"pixelmatch not measured: {e}", file=sys.stderr)

    def get(name):
        return peers.get(name, median_ms(entries, name))

    rows = []
    for capture in ("typical", "noise"):
        for label in ("floor_read_once", "floor_memcpy", "extract", "marks_and_vote", "regions_and_order",
                      "pipeline", "reference", "opencv", "pixelmatch"):
            value = get(f"{label}/{capture}")
            if value is not None:
                rows.append((f"{label}/{capture}", value))
    for m in ("map-noise", "map-lattice", "map-blocks"):
        value = get(f"regions_and_order/{m}")
        if value is not None:
            rows.append((f"regions_and_order/{m}", value))

    pipeline = get("pipeline/typical")
    print(f"machine: {machine_line()}")
    print(f"{'benchmark':36} {'median':>11} {'x pipeline':>11}")
    for name, value in rows:
        print(f"{name:36} {value * 1000:9.1f} us {value / pipeline:10.2f}x")

    print()
    failures = []

    def target(text, ok):
        print(f"{'met   ' if ok else 'MISSED'} {text}")
        if not ok:
            failures.append(text)

    floor = get("floor_read_once/typical")
    target(f"pipeline within 4x of the read-once floor ({pipeline / floor:.2f}x)", pipeline <= 4 * floor)
    ref = get("reference/typical")
    target(f"at least 5x faster than the plain rules ({ref / pipeline:.1f}x)", ref >= 5 * pipeline)
    cv = get("opencv/typical")
    if cv is not None:
        target(f"at least 7x faster than OpenCV, one thread ({cv / pipeline:.1f}x)", cv >= 7 * pipeline)
    pm = get("pixelmatch/typical")
    if pm is not None:
        target(f"at least 10x faster than pixelmatch ({pm / pipeline:.1f}x)", pm >= 10 * pipeline)
    typical_regions = get("regions_and_order/typical")
    for m in ("map-noise", "map-lattice", "map-blocks"):
        t = get(f"regions_and_order/{m}")
        target(f"regions on {m} at most 2x the typical pipeline ({t / pipeline:.2f}x)", t <= 2 * pipeline)
    noise = get("pipeline/noise")
    target(f"whole pipeline on noise at most 2x typical ({noise / pipeline:.2f}x)", noise <= 2 * pipeline)
    del typical_regions
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
