#!/usr/bin/env python3
"""Lists the DLL imports of every .dll and .exe in a build folder (objdump -p) and fails when one
imports a DLL that a plain Windows installation does not have."""
import os
import re
import subprocess
import sys

SYSTEM = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll", "shlwapi.dll", "msimg32.dll",
    "uxtheme.dll", "dwmapi.dll", "imm32.dll", "winmm.dll", "version.dll", "ws2_32.dll",
    "shcore.dll", "ntdll.dll", "bcrypt.dll", "rpcrt4.dll", "uuid.dll", "usp10.dll",
    "api-ms-win-crt-runtime-l1-1-0.dll",
}


def main(objdump, build):
    bad, seen = [], 0
    for dirpath, dirnames, files in os.walk(build):
        dirnames[:] = [d for d in dirnames if d not in ("wine", "CMakeFiles", "googletest")]
        for f in files:
            if not f.lower().endswith((".dll", ".exe")):
                continue
            path = os.path.join(dirpath, f)
            out = subprocess.run([objdump, "-p", path], capture_output=True, text=True).stdout
            seen += 1
            for dll in re.findall(r"DLL Name:\s*(\S+)", out):
                name = dll.lower()
                if name in SYSTEM or name.startswith("api-ms-win-"):
                    continue
                # our own run-time libraries are loaded by name at run time, never imported
                bad.append(f"{os.path.relpath(path, build)} imports {dll}")
    for line in bad:
        print(line)
    print(f"checked {seen} binaries")
    if seen == 0:
        print("no Windows binaries found")
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
