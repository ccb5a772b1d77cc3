#!/usr/bin/python3
# Reads 96-byte P-W blocks (one per sector, from block 0 on) and checks the
# Q channel of each: its CRC, and for position frames the times. Prints one
# summary line: "frames=N bad_crc=N bad_time=N mcn=<digits> mcn_frames=N
# isrc=<text> isrc_frames=N".
# usage: check_subchannel.py <subchannel file>
import sys

ISRC_CHARS = {i: chr(ord('0') + i) for i in range(10)}
ISRC_CHARS.update({17 + i: chr(ord('A') + i) for i in range(26)})


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc ^ 0xFFFF


def bcd(b):
    return (b >> 4) * 10 + (b & 15)


def q_of(block):
    q = bytearray(12)
    for bit in range(96):
        if block[bit] & 0x40:
            q[bit // 8] |= 0x80 >> (bit % 8)
    return q


def main():
    data = open(sys.argv[1], 'rb').read()
    frames = bad_crc = bad_time = mcn_frames = isrc_frames = 0
    mcn = isrc = ''
    for lba in range(len(data) // 96):
        q = q_of(data[lba * 96:(lba + 1) * 96])
        frames += 1
        if crc16(q[:10]) != (q[10] << 8 | q[11]):
            bad_crc += 1
            continue
        adr = q[0] & 15
        absolute = lba + 150
        if adr == 1:
            a = bcd(q[7]) * 4500 + bcd(q[8]) * 75 + bcd(q[9])
            if a != absolute:
                bad_time += 1
        elif adr == 2:
            mcn_frames += 1
            if absolute % 50 != 0:
                bad_time += 1
            mcn = ''.join('%d' % ((q[1 + i // 2] >> (0 if i % 2 else 4)) & 15) for i in range(13))
        elif adr == 3:
            isrc_frames += 1
            if (absolute + 25) % 50 != 0:
                bad_time += 1
            packed = int.from_bytes(q[1:5], 'big')
            text = ''.join(ISRC_CHARS.get((packed >> (26 - 6 * i)) & 63, '?') for i in range(5))
            text += ''.join('%d' % ((q[5 + i // 2] >> (0 if i % 2 else 4)) & 15) for i in range(7))
            isrc = text
    print('frames=%d bad_crc=%d bad_time=%d mcn=%s mcn_frames=%d isrc=%s isrc_frames=%d'
          % (frames, bad_crc, bad_time, mcn or '-', mcn_frames, isrc or '-', isrc_frames))


main()
