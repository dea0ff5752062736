#!/usr/bin/python3
# An RGB display profile (ICC v2) whose tone curves have 33000 points: 66 KB, so a JPEG holds
# it in two APP2 chunks.
import struct, sys
def s15(v): return struct.pack('>i', round(v * 65536))
def xyz(x, y, z): return b'XYZ ' + b'\0' * 4 + s15(x) + s15(y) + s15(z)
def text(t): return b'text' + b'\0' * 4 + t.encode() + b'\0'
def desc(t):
    a = t.encode() + b'\0'
    return b'desc' + b'\0' * 4 + struct.pack('>I', len(a)) + a + b'\0' * 4 + b'\0' * 4 + b'\0' * 3 + b'\0' * 67
n = 33000
curve = b'curv' + b'\0' * 4 + struct.pack('>I', n) + b''.join(struct.pack('>H', round(65535 * (i / (n - 1)) ** 2.2)) for i in range(n))
tags = [(b'desc', desc('porumera test camera profile')), (b'cprt', text('No copyright, test data')),
        (b'wtpt', xyz(0.9505, 1.0, 1.089)), (b'rXYZ', xyz(0.4361, 0.2225, 0.0139)),
        (b'gXYZ', xyz(0.3851, 0.7169, 0.0971)), (b'bXYZ', xyz(0.1431, 0.0606, 0.7141)),
        (b'rTRC', curve)]
shared = [b'gTRC', b'bTRC']
offset = 128 + 4 + 12 * (len(tags) + len(shared))
table, data, where = b'', b'', {}
for sig, body in tags:
    while (offset + len(data)) % 4: data += b'\0'
    where[sig] = (offset + len(data), len(body))
    data += body
for sig in shared: where[sig] = where[b'rTRC']
for sig in [t[0] for t in tags] + shared:
    table += sig + struct.pack('>II', *where[sig])
body = struct.pack('>I', len(tags) + len(shared)) + table + data
size = 128 + len(body)
header = struct.pack('>I', size) + b'lcms' + bytes([2, 0x10, 0, 0]) + b'mntr' + b'RGB ' + b'XYZ ' + \
    struct.pack('>6H', 2026, 12, 21, 9, 0, 0) + b'acsp' + b'APPL' + b'\0' * 4 + b'\0' * 4 + b'\0' * 4 + \
    b'\0' * 8 + struct.pack('>I', 0) + s15(0.9642) + s15(1.0) + s15(0.8249) + b'\0' * 4 + b'\0' * 16 + b'\0' * 28
assert len(header) == 128
sys.stdout.buffer.write(header + body)
