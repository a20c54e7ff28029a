#!/usr/bin/env python3
"""Whole-program comparison: this filter against `gpg --decrypt` and `rnp --decrypt`.

Builds payloads with GnuPG in a temporary folder (one RSA key; 4 KB, 1 MB and 32 MB messages;
ZLIB and uncompressed; AES-128 and AES-256; one signed; one with the key protected at the S2K
count GnuPG 2 exports), wraps each in a PGP/MIME envelope and runs, side by side with the order
rotating per round, the filter on the PGP/MIME message and gpg and rnp on the same armoured data
with the same key. Prints wall-time medians, ratios, peak resident memory, and the 32 MB runs
against the sum of their stage times measured by decrypt_bench in the same run.

  bench/compare.py [--install] [--build DIR] [--filter PATH] [--rounds N] [--quick]

--install  installs rnp and time with apt-get first (not part of scripts/setup)
--build    build folder for the filter and decrypt_bench (default: <repo>/build-bench, Release)
--filter   use this filter binary instead of building one
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
KB, MB = 1024, 1024 * 1024
EXPORTED_S2K_COUNT = 65011712
PASSPHRASE = b"bench pass phrase"
WRAP = Path("/work/shared/peers/wrap-pgpmime.sh")

# name, plaintext size, cipher, compression, signed, protected key
CASES = [
    ("4k-aes128", 4 * KB, "AES", "none", False, False),
    ("4k-aes128-protected", 4 * KB, "AES", "none", False, True),
    ("4k-aes256-zlib-signed", 4 * KB, "AES256", "zlib", True, False),
    ("1m-aes128", 1 * MB, "AES", "none", False, False),
    ("1m-aes256-zlib", 1 * MB, "AES256", "zlib", False, False),
    ("32m-aes128", 32 * MB, "AES", "none", False, False),
    ("32m-aes128-zlib", 32 * MB, "AES", "zlib", False, False),
    ("32m-aes256", 32 * MB, "AES256", "none", False, False),
]

WORDS = [b"the ", b"message ", b"of ", b"encrypted ", b"mail ", b"filter ", b"with ", b"a ",
         b"key ", b"ring ", b"and ", b"data ", b"CFB ", b"block ", b"size ", b"2024 "]


def run(cmd, **kw):
    kw.setdefault("check", True)
    return subprocess.run(cmd, **kw)


def install():
    need = [p for p, exe in (("rnp", "rnp"), ("time", "/usr/bin/time")) if not shutil.which(exe)]
    if need:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + need)


def build(build_dir):
    if not (build_dir / "build.ninja").exists():
        run(["cmake", "-S", str(REPO), "-B", str(build_dir), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(build_dir), "--target", "pgp-mime-decrypt", "decrypt_bench"],
        stdout=subprocess.DEVNULL)
    return build_dir / "pgp-mime-decrypt", build_dir / "bench" / "decrypt_bench"


def mail_text(size, seed):
    """A MIME entity of `size` bytes: text/plain, lines under 78 octets, CR LF."""
    rnd = random.Random(seed)
    head = b"Content-Type: text/plain; charset=us-ascii\r\n\r\n"
    out = bytearray(head)
    line = bytearray()
    while len(out) < size:
        line += rnd.choice(WORDS)
        if len(line) > 64:
            out += line + b"\r\n"
            line.clear()
    del out[size - 2:]
    out += b"\r\n"
    return bytes(out)


class Gpg:
    def __init__(self, home):
        self.home = home
        home.mkdir(mode=0o700)

    def __call__(self, *args, **kw):
        return run(["gpg", "--homedir", str(self.home), "--batch", "--no-tty", "--quiet",
                    "--trust-model", "always", *args], **kw)


def make_keys(tmp):
    """One RSA key, exported unprotected and protected; gpg and rnp homes for both."""
    gen = Gpg(tmp / "gpg-gen")
    (gen.home / "gpg-agent.conf").write_text(f"s2k-count {EXPORTED_S2K_COUNT}\n")
    params = tmp / "keyparams"
    params.write_text("Key-Type: RSA\nKey-Length: 2048\nKey-Usage: sign\n"
                      "Subkey-Type: RSA\nSubkey-Length: 2048\nSubkey-Usage: encrypt\n"
                      "Name-Real: Bench\nName-Email: bench@example.invalid\nExpire-Date: 0\n"
                      "%no-protection\n%commit\n")
    gen("--gen-key", str(params))
    plain_ring = tmp / "secring-plain.gpg"
    plain_ring.write_bytes(gen("--export-secret-keys", capture_output=True).stdout)
    pub_ring = tmp / "pubring.gpg"
    pub_ring.write_bytes(gen("--export", capture_output=True).stdout)
    pass_file = tmp / "passphrase"
    pass_file.write_bytes(PASSPHRASE)
    # Protect it: the old key has no pass phrase, so loopback asks only for the new one.
    gen("--pinentry-mode", "loopback", "--passphrase-file", str(pass_file),
        "--passwd", "bench@example.invalid")
    prot_ring = tmp / "secring-protected.gpg"
    prot_ring.write_bytes(gen("--pinentry-mode", "loopback", "--passphrase-file", str(pass_file),
                              "--export-secret-keys", capture_output=True).stdout)
    packets = run(["gpg", "--homedir", str(gen.home), "--list-packets", str(prot_ring)],
                  capture_output=True, text=True, check=False).stdout
    counts = {int(w.split()[0]) for w in packets.split("protect count:")[1:]}
    if counts != {EXPORTED_S2K_COUNT}:
        sys.exit(f"protected ring has S2K counts {counts}, wanted {EXPORTED_S2K_COUNT}")
    run(["gpgconf", "--homedir", str(gen.home), "--kill", "gpg-agent"])

    homes = {}
    for kind, ring in (("plain", plain_ring), ("protected", prot_ring)):
        # The filter: $HOME/.gnupg/secring.gpg.
        fhome = tmp / f"home-{kind}"
        (fhome / ".gnupg").mkdir(parents=True, mode=0o700)
        shutil.copy(ring, fhome / ".gnupg" / "secring.gpg")
        # gpg: a private home with the key imported; for the protected key the agent caches
        # nothing, so every run unlocks the key as the filter does (the agent's own protection,
        # calibrated by GnuPG, is what it unlocks).
        g = Gpg(tmp / f"gpg-{kind}")
        if kind == "protected":
            (g.home / "gpg-agent.conf").write_text("default-cache-ttl 0\nmax-cache-ttl 0\n")
        g("--pinentry-mode", "loopback", "--passphrase-file", str(pass_file), "--import",
          str(ring), capture_output=True)
        # rnp: a GnuPG 1 style home.
        rhome = tmp / f"rnp-{kind}"
        rhome.mkdir(mode=0o700)
        shutil.copy(pub_ring, rhome / "pubring.gpg")
        shutil.copy(ring, rhome / "secring.gpg")
        homes[kind] = (fhome, g, rhome)
    return gen, homes, pass_file


def make_payloads(tmp, gen, pass_file):
    out = {}
    for i, (name, size, cipher, compress, signed, _) in enumerate(CASES):
        plain = tmp / f"{name}.txt"
        plain.write_bytes(mail_text(size, i))
        asc = tmp / f"{name}.asc"
        args = ["--armor", "--cipher-algo", cipher, "--compress-algo", compress,
                "-r", "bench@example.invalid", "-o", str(asc)]
        if signed:
            args += ["--sign", "-u", "bench@example.invalid", "--pinentry-mode", "loopback",
                     "--passphrase-file", str(pass_file)]
        gen(*args, "--encrypt", str(plain))
        eml = tmp / f"{name}.eml"
        with open(eml, "wb") as f:
            run(["sh", str(WRAP), str(asc), name], stdout=f)
        out[name] = (plain, asc, eml)
    run(["gpgconf", "--homedir", str(gen.home), "--kill", "gpg-agent"])
    return out


def measure(cmd, stdin_path, env):
    """Wall seconds and CPU seconds (user + system) of one run of the process itself."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env)
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}): {err.decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime


def peak_kb(cmd, stdin_path, env):
    """Peak resident kilobytes of the process itself, by /usr/bin/time (a child of this
    process would inherit this process's own high-water mark)."""
    with open(stdin_path, "rb") as stdin, tempfile.NamedTemporaryFile("r") as out:
        run(["/usr/bin/time", "-f", "%M", "-o", out.name, *cmd], stdin=stdin,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        return int(out.read().split()[-1])


def stage_rates(bench):
    """decrypt_bench's figures: seconds per byte of each stage, and the pipeline times."""
    res = run([str(bench), "--benchmark_format=json", "--benchmark_min_time=0.3"],
              capture_output=True, text=True)
    rates, pipeline = {}, {}
    for b in json.loads(res.stdout)["benchmarks"]:
        name = b["name"]
        seconds = b["real_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9}[b["time_unit"]]
        if name.startswith("BM_Pipeline/"):
            pipeline[name.split("/")[1]] = seconds
        elif "bytes_per_second" in b:
            rates[name[3:]] = b["bytes_per_second"]
        else:
            rates[name[3:]] = seconds  # a fixed cost
    return rates, pipeline


def floor_seconds(rates, name, plain, asc):
    """Sum of the stage floors the case passes through, from decrypt_bench's throughputs."""
    size = plain.stat().st_size
    armoured = asc.read_bytes()
    # decoded armour: about three quarters of the armour's data characters
    decoded = len(armoured) * 3 // 4
    total = rates["ProcessStart"] + rates["RsaDecrypt"]
    total += decoded / rates["Base64"]
    # CFB and SHA-1 run over the ciphertext (the compressed data for ZLIB messages)
    total += decoded / rates["AesCfb" if "aes128" in name else "Aes256Cfb"]
    total += decoded / rates["Sha1"]
    if "zlib" in name:
        total += size / rates["Inflate"]
    return total


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--install", action="store_true")
    ap.add_argument("--build", type=Path, default=REPO / "build-bench")
    ap.add_argument("--filter", type=Path)
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--quick", action="store_true", help="5 rounds, for a first look")
    ap.add_argument("--json", type=Path, help="also write the results here")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    ap.add_argument("--only", help="cases whose name contains this")
    args = ap.parse_args()
    if args.install:
        install()
    for tool in ("gpg", "rnp", "gpgconf", "gpg-connect-agent"):
        if not shutil.which(tool):
            sys.exit(f"{tool} not found (try --install)")
    rounds = 5 if args.quick else args.rounds
    filt, bench = build(args.build)
    if args.filter:
        filt = args.filter.resolve()

    tmp = Path(tempfile.mkdtemp(prefix="pgp-bench-"))
    try:
        gen, homes, pass_file = make_keys(tmp)
        payloads = make_payloads(tmp, gen, pass_file)
        for _, g, _ in homes.values():
            run(["gpg-connect-agent", "--homedir", str(g.home), "/bye"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rates, pipeline = stage_rates(bench)

        results = {}
        base_env = {k: v for k, v in os.environ.items() if k not in ("PGP_PASSPHRASE_FILE",)}
        for name, size, _, _, _, protected in CASES:
            if args.only and args.only not in name:
                continue
            plain, asc, eml = payloads[name]
            fhome, g, rhome = homes["protected" if protected else "plain"]
            fenv = dict(base_env, HOME=str(fhome), LC_ALL="C")
            if protected:
                fenv["PGP_PASSPHRASE_FILE"] = str(pass_file)
            gpg_cmd = ["gpg", "--homedir", str(g.home), "--batch", "--no-tty", "--quiet",
                       "--pinentry-mode", "loopback", "--passphrase-file", str(pass_file),
                       "--decrypt"]
            rnp_cmd = ["rnp", "--homedir", str(rhome), "--notty", "--decrypt", "--output", "-"]
            if protected:
                rnp_cmd += ["--password", PASSPHRASE.decode()]
            tools = {  # each reads its input on standard input
                "filter": ([str(filt)], eml, fenv),
                "gpg": (gpg_cmd, asc, base_env),
                "rnp": (rnp_cmd, asc, base_env),
            }
            # one untimed run each: page cache, agent
            for cmd, stdin, env in tools.values():
                measure(cmd, stdin, env)
            times = {t: [] for t in tools}
            cpu = {t: [] for t in tools}
            rss = {t: peak_kb(*tools[t]) for t in tools}
            order = list(tools)
            for r in range(rounds):
                for t in order[r % 3:] + order[:r % 3]:
                    wall, used = measure(*tools[t])
                    times[t].append(wall)
                    cpu[t].append(used)
            med = {t: statistics.median(v) for t, v in times.items()}
            results[name] = {
                "plaintext": size, "message": eml.stat().st_size, "median_s": med,
                "cpu_s": {t: statistics.median(v) for t, v in cpu.items()},
                "peak_rss_kb": rss,
                "floor_s": floor_seconds(rates, name, plain, asc) if size >= 32 * MB else None,
            }
            print(f"  measured {name}", file=sys.stderr)
        report(results, rates, pipeline, rounds)
        if args.json:
            args.json.write_text(json.dumps({"results": results, "rates": rates,
                                             "pipeline": pipeline}, indent=1))
    finally:
        for sub in tmp.glob("gpg-*"):
            subprocess.run(["gpgconf", "--homedir", str(sub), "--kill", "gpg-agent"],
                           stderr=subprocess.DEVNULL)
        if args.keep:
            print(f"kept {tmp}", file=sys.stderr)
        else:
            shutil.rmtree(tmp, ignore_errors=True)


def report(results, rates, pipeline, rounds):
    load = os.getloadavg()[0]
    print(f"\n{time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores, load {load:.1f},"
          f" medians of {rounds} rounds")
    head = (f"{'case':24} {'filter':>9} {'gpg':>9} {'rnp':>9} {'f/gpg':>6} {'f/best':>6} "
            f"{'goal':>5} {'peak MB f/gpg/rnp':>19} {'limit':>6} {'floor':>7} {'f/fl':>5}")
    print(head)
    print("-" * len(head))
    failed = []
    for name, r in results.items():
        m = r["median_s"]
        best = min(m["gpg"], m["rnp"])
        if name.startswith("4k"):
            ratio, goal, against = m["filter"] / m["gpg"], 1 / 3, "gpg"
        elif name.startswith("1m"):
            ratio, goal, against = m["filter"] / m["gpg"], 0.4, "gpg"
        else:
            ratio, goal, against = m["filter"] / best, 0.7, "best"
        ok = ratio <= goal
        limit = (r["message"] + r["plaintext"]) / MB + 16
        peak = {t: v / 1024 for t, v in r["peak_rss_kb"].items()}
        mem_ok = peak["filter"] <= limit
        floor = r["floor_s"]
        floor_txt, fl_ratio = "", ""
        if floor:
            fl = m["filter"] / floor
            floor_txt, fl_ratio = f"{floor * 1e3:6.1f}", f"{fl:5.2f}"
            if fl > 1.5:
                failed.append(f"{name}: {fl:.2f} x stage floor (goal 1.5)")
        if not ok:
            failed.append(f"{name}: {ratio:.2f} of {against} (goal {goal:.2f})")
        if not mem_ok:
            failed.append(f"{name}: peak {peak['filter']:.1f} MB over {limit:.1f} MB")
        print(f"{name:24} {m['filter'] * 1e3:7.1f}ms {m['gpg'] * 1e3:7.1f}ms "
              f"{m['rnp'] * 1e3:7.1f}ms {m['filter'] / m['gpg']:6.2f} {m['filter'] / best:6.2f} "
              f"{'ok' if ok else 'MISS':>5} {peak['filter']:6.1f}/{peak['gpg']:5.1f}/"
              f"{peak['rnp']:5.1f} {limit:6.1f} {floor_txt:>7} {fl_ratio:>5}")
    print(f"\n{'CPU (user+sys)':24} {'filter':>9} {'gpg':>9} {'rnp':>9} {'f/gpg':>6}")
    for name, r in results.items():
        c = r["cpu_s"]
        print(f"{name:24} {c['filter'] * 1e3:7.1f}ms {c['gpg'] * 1e3:7.1f}ms {c['rnp'] * 1e3:7.1f}ms"
              f" {c['filter'] / c['gpg']:6.2f}")
    print("(gpg's CPU leaves out gpg-agent, which does its private-key work)")
    print("\ngoal: 4k <= 1/3 of gpg, 1m <= 0.4 of gpg, 32m <= 0.7 of the faster of gpg and rnp"
          " and <= 1.5 x the stage floor; peak <= message + plaintext + 16 MB")
    print("floor: process start + one RSA decryption + armour decoding + CFB + SHA-1"
          " (+ inflation), from decrypt_bench's throughputs in this run")
    stages = " + ".join(f"{k} {v / MB:.0f} MB/s" if v > 1000 else f"{k} {v * 1e3:.2f} ms"
                        for k, v in rates.items())
    print(f"stages: {stages}")
    for kind, seconds in pipeline.items():
        print(f"decrypt_bench pipeline ({kind}, 32 MB, in process): {seconds * 1e3:.1f} ms")
    print("peak: the filter's and gpg's and rnp's own process (gpg-agent not counted)")
    if failed:
        print("goals missed:\n  " + "\n  ".join(failed))
    else:
        print("all goals met")


if __name__ == "__main__":
    main()
