#!/usr/bin/env python3
"""Pads PE files with zeros to a multiple of 8 bytes and sets their checksum.

An Authenticode signature is appended on an 8-byte boundary: osslsigncode pads
an unaligned file before signing, and removing the signature leaves that
padding behind. Aligned beforehand, a signed file with its signature removed
is byte for byte the unsigned one.
"""
import struct
import sys


def pe_checksum(image: bytes, checksum_offset: int) -> int:
    total = 0
    for offset in range(0, len(image), 2):
        if checksum_offset <= offset < checksum_offset + 4:
            continue
        total += image[offset] | (image[offset + 1] << 8 if offset + 1 < len(image) else 0)
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) + len(image)) & 0xFFFFFFFF


def align(path: str) -> None:
    with open(path, "rb") as file:
        image = bytearray(file.read())
    # The checksum is set also where no padding is needed: a signature tool
    # writes it, so the file with its signature removed has it.
    image += bytes(-len(image) % 8)
    (pe_header,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe_header:pe_header + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    checksum_offset = pe_header + 4 + 20 + 64
    struct.pack_into("<I", image, checksum_offset, pe_checksum(image, checksum_offset))
    with open(path, "wb") as file:
        file.write(image)


for argument in sys.argv[1:]:
    align(argument)
