"""Offering to install the Debian packages a benchmark script needs."""
import importlib
import os
import shutil
import subprocess
import sys


def need(packages, modules=(), commands=()):
    """Returns when every Python module and command is there; otherwise
    offers to install `packages` with apt-get (as root or through sudo, on a
    terminal) and exits saying how when it cannot."""
    def missing():
        for module in modules:
            try:
                importlib.import_module(module)
            except ImportError:
                return True
        return any(shutil.which(c) is None for c in commands)

    if not missing():
        return
    names = " ".join(packages)
    script = os.path.basename(sys.argv[0])
    print(f"{script} needs Debian's {names}.", file=sys.stderr)
    sudo = [] if os.geteuid() == 0 else (["sudo"] if shutil.which("sudo") else None)
    if sudo is None or not shutil.which("apt-get") or not sys.stdin.isatty():
        sys.exit(f"Install them with: sudo apt-get install {names}")
    if input("Install them now with apt-get? [y/N] ").strip().lower() != "y":
        sys.exit(f"Install them with: sudo apt-get install {names}")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.call(sudo + ["apt-get", "update", "-q"], env=env) != 0 or subprocess.call(
            sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + list(packages),
            env=env) != 0:
        sys.exit("error: could not install them; check the network and the apt sources.")
    importlib.invalidate_caches()
    if missing():
        sys.exit(f"error: {names} installed, but still not found; is this Debian's python3?")
