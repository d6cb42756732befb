"""The other diff tools, from the npm registry at the versions the bench pins
(bench/peers/package.json), installed once into a work folder for the tests
that hold our answers against theirs."""
import os
import shutil
import subprocess


def install_peers(package_json, work):
    """odiff's program and pixelmatch's command, installed under WORK/peers."""
    peers = os.path.join(work, "peers")
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    pixelmatch = os.path.join(peers, "node_modules", "pixelmatch", "bin", "pixelmatch")
    if not (os.path.exists(odiff) and os.path.exists(pixelmatch)):
        os.makedirs(peers, exist_ok=True)
        shutil.copy(package_json, os.path.join(peers, "package.json"))
        subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund"], cwd=peers, check=True)
    return odiff, pixelmatch
