#!/usr/bin/env python3
"""The shipped binaries in a build's dist folder carry no debug information, and each names
(by its debug link) a .debug file kept in the build that does."""
import os
import re
import subprocess
import sys

SHIPPED = ["PlugHost.exe", "TarvelPlug_x64.dll", "QuickFontCache_x64.dll", "dsp_ippv2_x64.dll"]


def sections(objdump, path):
    out = subprocess.run([objdump, "-h", path], capture_output=True, text=True).stdout
    return set(re.findall(r"^\s*\d+\s+(\S+)", out, re.M))


def main(objdump, build):
    dist = os.path.join(build, "dist")
    debug_files = {}
    for dirpath, dirnames, files in os.walk(build):
        dirnames[:] = [d for d in dirnames if d not in ("wine", "CMakeFiles", "dist")]
        for f in files:
            if f.endswith(".debug"):
                debug_files[f] = os.path.join(dirpath, f)
    bad = []
    for name in SHIPPED:
        path = os.path.join(dist, name)
        if not os.path.exists(path):
            bad.append(f"{name} is not in dist")
            continue
        s = sections(objdump, path)
        if any(x.startswith(".debug_") for x in s):
            bad.append(f"{name} in dist carries debug information")
        if ".gnu_debuglink" not in s:
            bad.append(f"{name} in dist has no debug link")
        debug = debug_files.get(name + ".debug")
        if not debug or ".debug_info" not in sections(objdump, debug):
            bad.append(f"{name}.debug with the debug information is not in the build")
        print(f"{name}: {os.path.getsize(path)} bytes")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
