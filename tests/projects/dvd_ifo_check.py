#!/usr/bin/python3
# Follows every sector pointer of a video DVD's IFO files, read from the
# disc image, and compares it with where the ISO 9660 directory puts the
# file it points at; prints "same" or the differences, one a line.
# usage: dvd_ifo_check.py <image>
import io
import struct
import sys

import pycdlib

SECTOR = 2048


def be32(data, at):
    return struct.unpack('>I', data[at:at + 4])[0]


def main():
    iso = pycdlib.PyCdlib()
    iso.open(sys.argv[1])
    extents = {}
    for child in iso.list_children(iso_path='/VIDEO_TS'):
        name = child.file_identifier().decode()
        if child.is_file():
            extents[name.split(';')[0]] = (child.extent_location(), child.get_data_length())

    def read(name):
        out = io.BytesIO()
        iso.get_file_from_iso_fp(out, iso_path='/VIDEO_TS/' + name + ';1')
        return out.getvalue()

    problems = []

    def expect(name, sector, what):
        if name not in extents:
            problems.append('%s: %s points at a file the disc does not hold' % (what, name))
        elif extents[name][0] != sector:
            problems.append('%s: %s at %d, the disc has it at %d' % (what, name, sector, extents[name][0]))

    def last_sector(name):
        start, length = extents[name]
        return start + (length + SECTOR - 1) // SECTOR - 1

    manager = read('VIDEO_TS.IFO')
    base = extents['VIDEO_TS.IFO'][0]
    if be32(manager, 0xC0):
        expect('VIDEO_TS.VOB', base + be32(manager, 0xC0), 'VIDEO_TS.IFO menu')
    expect('VIDEO_TS.BUP', base + be32(manager, 0x0C) - be32(manager, 0x1C), 'VIDEO_TS.IFO backup')
    if 'VIDEO_TS.BUP' in extents and last_sector('VIDEO_TS.BUP') != base + be32(manager, 0x0C):
        problems.append('VIDEO_TS.IFO: the manager does not end where it says')
    table = be32(manager, 0xC4) * SECTOR
    sets = {}
    for i in range(struct.unpack('>H', manager[table:table + 2])[0]):
        entry = manager[table + 8 + 12 * i:table + 20 + 12 * i]
        sets[entry[6]] = base + be32(entry, 8)
    for number, start in sorted(sets.items()):
        ifo = 'VTS_%02d_0.IFO' % number
        expect(ifo, start, 'title search table')
        if ifo not in extents:
            continue
        title_set = read(ifo)
        if be32(title_set, 0xC0):
            expect('VTS_%02d_0.VOB' % number, start + be32(title_set, 0xC0), ifo + ' menu')
        expect('VTS_%02d_1.VOB' % number, start + be32(title_set, 0xC4), ifo + ' titles')
        backup = 'VTS_%02d_0.BUP' % number
        expect(backup, start + be32(title_set, 0x0C) - be32(title_set, 0x1C), ifo + ' backup')
        if backup in extents and last_sector(backup) != start + be32(title_set, 0x0C):
            problems.append('%s: the title set does not end where it says' % ifo)
    if not sets:
        problems.append('VIDEO_TS.IFO: no title sets')
    print('\n'.join(problems) if problems else 'same')


main()
