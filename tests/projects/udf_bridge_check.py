#!/usr/bin/python3
# Reads the ISO 9660 side of a bridge disc through its Joliet names and
# compares every file and folder with a host folder; prints "same" or the
# differences, one a line.
# usage: udf_bridge_check.py <image> <folder>
import io
import os
import sys

import pycdlib


def main():
    image, folder = sys.argv[1], sys.argv[2]
    iso = pycdlib.PyCdlib()
    iso.open(image)
    seen = {}
    for root, dirs, files in iso.walk(joliet_path='/'):
        base = root.rstrip('/')
        for d in dirs:
            seen[(base + '/' + d).lstrip('/')] = None
        for f in files:
            out = io.BytesIO()
            iso.get_file_from_iso_fp(out, joliet_path=base + '/' + f)
            seen[(base + '/' + f).lstrip('/')] = out.getvalue()
    iso.close()
    problems = []
    expected = {}
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder)
        rel = '' if rel == '.' else rel + '/'
        for d in dirs:
            expected[rel + d] = None
        for f in files:
            with open(os.path.join(root, f), 'rb') as fh:
                expected[rel + f] = fh.read()
    for path in sorted(set(seen) | set(expected)):
        if path not in seen:
            problems.append('missing ' + path)
        elif path not in expected:
            problems.append('unexpected ' + path)
        elif seen[path] != expected[path]:
            problems.append('differs ' + path)
    print('\n'.join(problems) if problems else 'same')


main()
