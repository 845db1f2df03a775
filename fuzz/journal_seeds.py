#!/usr/bin/env python3
"""Writes seeds for qlz_journal_fuzzer into the folder given: catalogs of random bytes
with whole journals of random changes of them, in the target's input layout (a byte of
repairs, the catalog's length in two bytes, the catalog, the journal)."""
import random
import struct
import sys
import zlib


def journal(device, inode, old, name, written, regions, checked=()):
    """checked: (offset, length, sums) of checked pieces of appends, in the current layout."""
    body = struct.pack('<H', len(name)) + name + struct.pack('<I', len(written) + len(checked))
    for offset, data in written:
        body += struct.pack('<QI', offset, len(data)) + data
    for offset, length, sums in checked:
        body += struct.pack('<QI', offset, length | 0x80000000)
        body += b''.join(struct.pack('<I', s) for s in sums)
    for offset, data in regions:
        body += struct.pack('<QI', offset, len(data)) + data
    head = (b'QLXJRNL3' if checked else b'QLXJRNL2') + struct.pack('<QQQIII', device, inode, len(old), zlib.crc32(old),
                                     len(regions), len(body))
    head += struct.pack('<I', zlib.crc32(head))
    whole = head + body
    return whole + struct.pack('<I', zlib.crc32(whole))


def main(folder):
    random.seed(1)
    for k in range(12):
        old = bytes(random.randrange(256) for _ in range(120 + random.randrange(200)))
        regions, written = [], []
        offset = 118
        while offset < len(old) - 5 and len(regions) < 3:
            length = random.randrange(1, min(20, len(old) - offset))
            regions.append((offset, old[offset:offset + length]))
            written.append((offset, bytes(random.randrange(256) for _ in range(length))))
            offset += length + random.randrange(1, 30)
        catalog = bytearray(old)
        for at, data in written[:random.randrange(len(written) + 1)]:
            catalog[at:at + len(data)] = data
        if k % 3 == 0:
            catalog += bytes(random.randrange(256) for _ in range(10))
            written.append((len(old), bytes(catalog[len(old):])))
        checked = []
        if k % 3 == 1:
            # Appends past the old end that never reached the disk: zeros, whatever the
            # checksums of their sector parts say.
            length = 1 + random.randrange(1200)
            parts = (len(old) + length - 1) // 512 - len(old) // 512 + 1
            checked.append((len(old), length, [random.randrange(1 << 32) for _ in range(parts)]))
            catalog += bytes(length)
        seed = journal(3, 77, old, b'FUZZ.QLX', written, regions, checked)
        repairs = random.choice([0, 1, 3, 7, 15])
        with open('%s/seed%d' % (folder, k), 'wb') as out:
            out.write(bytes([repairs]) + struct.pack('<H', len(catalog)) + bytes(catalog) + seed)


if __name__ == '__main__':
    main(sys.argv[1])
