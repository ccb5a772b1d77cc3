#!/usr/bin/python3
# Decodes a file stored by the engine's compressing and/or encrypting
# project, using only zlib and a Blowfish implementation from the
# distribution: decode_stored_file.py <stored> <out> <c|e|ce> [password]
import struct
import sys
import zlib

from Cryptodome.Cipher import Blowfish

CHUNK = 2048


def decrypt(data, key):
    out = bytearray()
    for at in range(0, len(data), CHUNK):
        cipher = Blowfish.new(key, Blowfish.MODE_CFB, iv=bytes(8), segment_size=64)
        out += cipher.decrypt(data[at:at + CHUNK])
    return bytes(out)


def main():
    stored = open(sys.argv[1], 'rb').read()
    mode = sys.argv[3]
    key = sys.argv[4].encode() if len(sys.argv) > 4 else b''
    if mode == 'e':
        plain = decrypt(stored, key)
    else:
        size, index_bytes, magic = struct.unpack('<QI4s', stored[-16:])
        if magic != b'QrxC':
            sys.exit('bad trailer magic %r' % magic)
        body = stored[:-16]
        if 'e' in mode:
            body = decrypt(body, key)
        entries = (index_bytes - 16) // 16
        index = body[len(body) - entries * 16:]
        plain = bytearray()
        expected = 0
        for i in range(entries):
            offset, length, zero = struct.unpack('<QII', index[i * 16:i * 16 + 16])
            if offset != expected or zero != 0:
                sys.exit('bad index entry %d' % i)
            block = zlib.decompress(body[offset:offset + length])
            if i + 1 < entries and len(block) != 8192:
                sys.exit('short block %d' % i)
            plain += block
            expected += length
        if expected + entries * 16 != len(body):
            sys.exit('index does not follow the blocks')
        if len(plain) != size:
            sys.exit('size %d, trailer says %d' % (len(plain), size))
    open(sys.argv[2], 'wb').write(plain)


main()
