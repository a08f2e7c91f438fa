#!/usr/bin/env python3
"""Writes the seed inputs of netudp_fuzz into the folder given (default: its corpus)."""
import os
import struct
import sys

from seed_corpus import write_corpus

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'netudp_fuzz')


def chunk(control, datagram):
    return bytes([control]) + struct.pack('<H', len(datagram)) + datagram


def data(record, sequence, message_id, body, token=0, ack=0):
    return (bytes([8]) + struct.pack('<II', token, ack) + bytes([record]) +
            struct.pack('<IIIH', sequence, 0, message_id, len(body)) + body)


# A CreateSim: header, stamp, template "x", server sim, two packet bytes.
create_sim = (bytes([2]) + struct.pack('<If', 900, 0.0) + struct.pack('<I', 0x80000002) + b'x\0' + b'\0' +
              struct.pack('<I', 2) + b'\1\2')
search = bytes([1]) + bytes(16)
seeds = {
    'create_sim_to_host': chunk(2, data(1, 0, 0xF00C8, create_sim)),
    'create_sim_to_joiner': chunk(3, data(1, 0, 0xF00C8, create_sim)),
    'unreliable_twice': chunk(2, data(2, 5, 0xF00C8, create_sim)) * 2,
    'search_join_echo': (chunk(0, search + bytes(275 - len(search))) +
                         chunk(0, bytes([3]) + bytes(16) + b'\1\2\3\4') + chunk(0, bytes([5]) + bytes(24))),
    'leave': chunk(2, bytes([9]) + bytes(4)),
    'stranger': chunk(6, data(1, 0, 0xF00C8, create_sim)),
    'out_of_order': chunk(2, data(1, 3, 0xF00C8, create_sim)) + chunk(2, data(1, 0, 0xF00C8, create_sim)),
}
write_corpus('netudp_fuzz', seeds, folder)
