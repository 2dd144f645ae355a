#!/usr/bin/env python3
"""What the player costs in a real X window, against mpv in the same run.

Under a private Xvfb (1920x1080), a few repetitions of each case, medians printed:
  - CPU share of the player idle in its window (started without a file, and after a file ended);
  - CPU share playing samples/sample-mpeg1.mpg in its 2x window (640x480 mode at 1280x960),
    through the window surface (the default here) and through SDL's renderer, beside
    mpv --vo=x11 --hwdec=no in a 1280x960 window;
  - CPU share playing a 1080p MPEG-2 clip (made with ffmpeg in a scratch directory) in a
    1920x1080 mode filling the screen, both ways again, beside mpv full screen;
  - the frame times of the played clips, from the player's VORN_FRAME_LOG: how long after each
    frame's due instant the loop woke and the present was done, and whether every frame came
    once, in order.
The X server's own share is printed beside each figure: it does the copying for both players.

Needs Xvfb, xdotool, mpv and ffmpeg. Usage: bench/idle_bench.py [--build DIR] [--reps N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of a process and all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(r)
    return proc, ":" + number.decode().strip()


class Case:
    def __init__(self, name, argv, cwd, env, windows):
        self.name, self.argv, self.cwd, self.env, self.windows = name, argv, cwd, env, windows


def run_case(case, xvfb):
    """Starts the program, measures its CPU share (and the X server's) over each (label, from,
    to) window in seconds after the start, then ends it. Returns {label: (share, xshare)}."""
    began = time.monotonic()
    proc = subprocess.Popen(case.argv, cwd=case.cwd, env=case.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shares = {}
    try:
        for label, t0, t1 in case.windows:
            time.sleep(max(0.0, began + t0 - time.monotonic()))
            if proc.poll() is not None:
                raise SystemExit(f"{case.name}: {case.argv[0]} ended early ({proc.returncode})")
            a, xa, ta = cpu_seconds(proc.pid), cpu_seconds(xvfb.pid), time.monotonic()
            time.sleep(max(0.0, began + t1 - time.monotonic()))
            b, xb, tb = cpu_seconds(proc.pid), cpu_seconds(xvfb.pid), time.monotonic()
            shares[label] = ((b - a) / (tb - ta), (xb - xa) / (tb - ta))
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return shares


def frame_stats(path, expected):
    """Frame times from a VORN_FRAME_LOG file: unit, present ns, wake lateness, present lateness."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4:
                rows.append(tuple(int(p) for p in parts))
    if not rows:
        return None
    units = [r[0] for r in rows]
    wake = sorted(r[2] / 1e6 for r in rows)
    present = sorted(r[3] / 1e6 for r in rows)
    gaps = [b - a for a, b in zip(units, units[1:])]

    def pick(v, q):
        return v[min(len(v) - 1, int(q * len(v)))]

    return {
        "frames": len(rows),
        "expected": expected,
        "in order, once each": all(g == 1 for g in gaps) and units[0] == 1,
        "wake ms (median/p95/max)": (statistics.median(wake), pick(wake, 0.95), wake[-1]),
        "present ms (median/p95/max)": (statistics.median(present), pick(present, 0.95), present[-1]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("VORN_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()
    player = os.path.abspath(os.path.join(args.build, "vornplay"))
    for tool in ("Xvfb", "xdotool", "mpv", "ffmpeg"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} is needed")
    if not os.access(player, os.X_OK):
        raise SystemExit(f"no player at {player}: build first")
    sample = os.path.join(ROOT, "samples", "sample-mpeg1.mpg")

    scratch = tempfile.mkdtemp(prefix="vorn-idle-bench-")
    xvfb = None
    try:
        clip = os.path.join(scratch, "clip1080.mpg")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                        "-t", "10", "-c:v", "mpeg2video", "-b:v", "10M", "-maxrate", "15M", "-bufsize", "2M",
                        "-g", "12", "-bf", "2", "-f", "mpeg", clip], check=True)
        # Each player run gets its own directory: its VORNPLAY.CFG and its frame log.
        small = os.path.join(scratch, "small")
        large = os.path.join(scratch, "large")
        for d, mode in ((small, "640,480"), (large, "1920,1080")):
            os.makedirs(d)
            with open(os.path.join(d, "VORNPLAY.CFG"), "w") as f:
                f.write(f"[VideoMode]\n{mode}\n")

        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=scratch)
        env.pop("VORN_BACKEND", None)
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("VORN_TICKS_PER_PRESENT", None)
        env.pop("VORN_SDL_PRESENT", None)
        mpv = ["mpv", "--no-config", "--vo=x11", "--hwdec=no", "--no-audio", "--really-quiet",
               "--loop-file=inf", "--no-osc", "--osd-level=0"]
        small_log = os.path.join(small, "frames.log")
        large_log = os.path.join(large, "frames.log")
        cases = [
            Case("player, no file", [player], small, env, [("idle in its window", 2.0, 7.0)]),
            Case("player, sample", [player, sample], small, dict(env, VORN_FRAME_LOG=small_log),
                 [("sample-mpeg1 at 2x (surface)", 0.8, 4.6), ("idle after the end", 6.5, 10.5)]),
            Case("player, sample, renderer", [player, sample], small, dict(env, VORN_SDL_PRESENT="renderer"),
                 [("sample-mpeg1 at 2x (SDL renderer)", 0.8, 4.6)]),
            Case("mpv, sample", mpv + ["--geometry=1280x960", sample], scratch, env,
                 [("mpv sample-mpeg1 1280x960", 0.8, 4.6)]),
            Case("player, 1080p", [player, clip], large, dict(env, VORN_FRAME_LOG=large_log),
                 [("1080p MPEG-2 at 1920x1080 (surface)", 1.0, 9.0)]),
            Case("player, 1080p, renderer", [player, clip], large, dict(env, VORN_SDL_PRESENT="renderer"),
                 [("1080p MPEG-2 (SDL renderer)", 1.0, 9.0)]),
            Case("mpv, 1080p", mpv + ["--fs", "--geometry=1920x1080+0+0", clip], scratch, env,
                 [("mpv 1080p MPEG-2 full screen", 1.0, 9.0)]),
        ]
        results = {}
        frames = {"sample-mpeg1 (5 s, 25 fps)": [], "1080p MPEG-2 (10 s, 25 fps)": []}
        for rep in range(args.reps):
            for case in cases:
                for label, share in run_case(case, xvfb).items():
                    results.setdefault(label, []).append(share)
                if case.name == "player, sample":
                    frames["sample-mpeg1 (5 s, 25 fps)"].append(frame_stats(small_log, 125))
                if case.name == "player, 1080p":
                    frames["1080p MPEG-2 (10 s, 25 fps)"].append(frame_stats(large_log, 250))
            print(f"repetition {rep + 1} of {args.reps} done", file=sys.stderr)
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    load = open("/proc/loadavg").read().split()[:3]
    print(f"{os.cpu_count()} cores, load average {' '.join(load)} at the end (other work delays wake-ups, not CPU shares)")
    print(f"CPU share of one core, median of {args.reps} (X server's share beside it)")
    for label, shares in results.items():
        own = statistics.median(s[0] for s in shares)
        x = statistics.median(s[1] for s in shares)
        print(f"  {label:36s} {own * 100:7.2f} %   (Xvfb {x * 100:6.2f} %)")

    def share(label):
        return statistics.median(s[0] for s in results[label])

    idle = max(share("idle in its window"), share("idle after the end"))
    print(f"  idle target (at most 1 %): {'met' if idle <= 0.01 else 'MISSED'}")
    ratio = share("sample-mpeg1 at 2x (surface)") / max(share("mpv sample-mpeg1 1280x960"), 1e-9)
    print(f"  sample against mpv: {ratio:.2f}x mpv's share ({'met' if ratio <= 1.0 else 'MISSED'})")
    ratio = share("1080p MPEG-2 at 1920x1080 (surface)") / max(share("mpv 1080p MPEG-2 full screen"), 1e-9)
    print(f"  1080p against mpv: {ratio:.2f}x mpv's share")

    print("Frame times (the last repetition; wake: the loop's start after the due instant; present: the image handed to X)")
    for name, runs in frames.items():
        st = runs[-1] if runs else None
        if st is None:
            print(f"  {name}: no frame log")
            continue
        w, p = st["wake ms (median/p95/max)"], st["present ms (median/p95/max)"]
        print(f"  {name}: {st['frames']} frames in the window's time (the file has {st['expected']}), "
              f"in order once each: {'yes' if st['in order, once each'] else 'NO'}")
        print(f"    wake after due    median {w[0]:6.3f} ms  p95 {w[1]:6.3f} ms  max {w[2]:6.3f} ms")
        print(f"    present after due median {p[0]:6.3f} ms  p95 {p[1]:6.3f} ms  max {p[2]:6.3f} ms")


if __name__ == "__main__":
    main()
