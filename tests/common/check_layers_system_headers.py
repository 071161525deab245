#!/usr/bin/env python3
"""scripts/check-layers on made-up source trees: a system header is refused everywhere in src/
but the platform layer. Usage: check_layers_system_headers.py CHECK_LAYERS"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (file below src/, include line, refused)
    ("common/os/os_posix.cpp", "#include <unistd.h>", False),
    ("common/os/os_win32.cpp", "#include <windows.h>", False),
    ("formats/FileAccess.cpp", "#include <unistd.h>", True),
    ("formats/FileAccess.cpp", "#include <sys/file.h>", True),
    ("export/AviWriter.cpp", "#  include <stdio_ext.h>", True),
    ("catalogue/DiskSearch.cpp", "#include <Windows.h>", True),
    ("cli/Progress.cpp", "#include <io.h>", True),
    ("cli/Progress.cpp", "#include <fcntl.h>", True),
    ("common/CxMutex.cpp", "#include <sys/stat.h>", True),
    ("shell/mainwindow/main.cpp", "#include <unistd.h>", True),
    ("formats/FileAccess.cpp", "#include <cstdio>", False),
    ("formats/FileAccess.cpp", "#include <filesystem>", False),
]


def main():
    check = sys.argv[1]
    failures = 0
    for path, line, refused in CASES:
        with tempfile.TemporaryDirectory(prefix="vidorra-layers-") as root:
            src = os.path.join(root, "src")
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w", encoding="utf-8") as f:
                f.write(line + "\n")
            run = subprocess.run([sys.executable, check, src], capture_output=True, text=True)
            said = path in run.stdout and "system headers" in run.stdout
            if (run.returncode == 1) != refused or said != refused:
                print(f"FAIL {path}: {line!r}: exit {run.returncode}, expected "
                      f"{'refusal' if refused else 'no fault'}\n{run.stdout}")
                failures += 1
    print(f"{len(CASES)} cases, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
