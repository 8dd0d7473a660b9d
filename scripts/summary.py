#!/usr/bin/env python3
"""Adds up the results of ctest runs: GoogleTest cases from their XML files, other tests from
ctest's JUnit file. A test executable that failed without a failing case (a crash, a sanitizer
report, a timeout) counts as one more failure. Prints "N passed, M failed"."""
import os
import sys
import xml.etree.ElementTree as ET


def gtest_counts(path):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError):
        return None
    tests = int(root.get("tests", 0))
    failed = int(root.get("failures", 0)) + int(root.get("errors", 0))
    skipped = int(root.get("disabled", 0)) + int(root.get("skipped", 0) or 0)
    return max(0, tests - failed - skipped), failed


def main(args):
    passed = failed = 0
    for arg in args:
        if arg.startswith("BUILD-FAILED:"):
            failed += 1
            continue
        ctest = os.path.join(arg, "ctest.xml")
        try:
            cases = ET.parse(ctest).getroot().iter("testcase")
        except (ET.ParseError, OSError):
            failed += 1
            continue
        for case in cases:
            name = case.get("name")
            ok = case.get("status") in ("run", "passed", None) and case.find("failure") is None
            if case.get("status") in ("notrun", "disabled"):
                ok = False
            counts = gtest_counts(os.path.join(arg, name + ".xml"))
            if counts is None:
                passed += 1 if ok else 0
                failed += 0 if ok else 1
                continue
            p, f = counts
            passed += p
            failed += f
            if not ok and f == 0:
                failed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
