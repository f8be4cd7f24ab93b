#!/usr/bin/env python3
"""Verifies the code signature of a 64-bit Mach-O file, page by page.

Reads LC_CODE_SIGNATURE, the SuperBlob it points at and its CodeDirectory:
the hash of every page of the file up to the code limit (which must be where
the signature starts), the hashes of the special slots whose blobs the
SuperBlob holds, and the executable segment's bounds against __TEXT. Prints
what it checked, or every mismatch, and exits 1 on any.

  verify_signature.py FILE
"""
import hashlib
import struct
import sys

LC_SEGMENT_64 = 0x19
LC_CODE_SIGNATURE = 0x1D
SUPERBLOB = 0xFADE0CC0
CODEDIRECTORY = 0xFADE0C02
SLOT_CODEDIRECTORY = 0
# Special slots whose blob sits in the SuperBlob under the same type number.
BLOB_SLOTS = {2: "requirements", 5: "entitlements", 7: "DER entitlements"}
HASHES = {1: ("SHA-1", hashlib.sha1), 2: ("SHA-256", hashlib.sha256),
          3: ("SHA-256 (truncated)", hashlib.sha256), 4: ("SHA-384", hashlib.sha384)}
FLAGS = {0x2: "adhoc", 0x10000: "runtime", 0x20000: "linker-signed"}


class Broken(Exception):
    pass


def read_commands(data):
    magic, _, _, _, ncmds = struct.unpack_from("<IiiII", data, 0)
    if magic != 0xFEEDFACF:
        raise Broken("not a 64-bit little-endian Mach-O file")
    at, signature, segments = 32, None, {}
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        if cmd == LC_CODE_SIGNATURE:
            signature = struct.unpack_from("<II", data, at + 8)
        elif cmd == LC_SEGMENT_64:
            name = data[at + 8:at + 24].rstrip(b"\0").decode()
            vmaddr, vmsize, fileoff, filesize = struct.unpack_from("<QQQQ", data, at + 24)
            segments[name] = (fileoff, filesize)
        at += size
    if signature is None:
        raise Broken("no LC_CODE_SIGNATURE: the file is not signed")
    return signature, segments


def verify(data):
    (offset, size), segments = read_commands(data)
    problems = []
    if offset + size > len(data):
        raise Broken(f"the signature ({offset}+{size}) runs past the end of the file")
    blob = data[offset:offset + size]
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != SUPERBLOB or length > size:
        raise Broken(f"the signature is not a SuperBlob (magic {magic:#x})")
    index = dict(struct.unpack_from(">II", blob, 12 + 8 * i) for i in range(count))
    if SLOT_CODEDIRECTORY not in index:
        raise Broken("the SuperBlob holds no CodeDirectory")
    cd_at = index[SLOT_CODEDIRECTORY]
    (cd_magic, cd_length, version, flags, hash_offset, ident_offset, special, code_slots,
     code_limit, hash_size, hash_type, _, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", blob, cd_at)
    if cd_magic != CODEDIRECTORY:
        raise Broken(f"slot 0 is not a CodeDirectory (magic {cd_magic:#x})")
    cd = blob[cd_at:cd_at + cd_length]
    if hash_type not in HASHES:
        raise Broken(f"unknown hash type {hash_type}")
    hash_name, hasher = HASHES[hash_type]
    if version >= 0x20300:
        code_limit = struct.unpack_from(">Q", cd, 56)[0] or code_limit
    if code_limit != offset:
        problems.append(f"code limit {code_limit} is not where the signature starts ({offset})")
    page = 1 << page_shift if page_shift else code_limit
    expected_pages = (code_limit + page - 1) // page
    if code_slots != expected_pages:
        problems.append(f"{code_slots} page hashes for {expected_pages} pages")

    bad_pages = []
    for slot in range(min(code_slots, expected_pages)):
        start = slot * page
        digest = hasher(data[start:min(start + page, code_limit)]).digest()[:hash_size]
        stored = cd[hash_offset + slot * hash_size:hash_offset + (slot + 1) * hash_size]
        if digest != stored:
            bad_pages.append(slot)
    for slot in bad_pages:
        problems.append(f"page {slot} (bytes {slot * page}..{min((slot + 1) * page, code_limit)}) "
                        f"does not match its hash")

    checked_special = []
    for number in range(1, special + 1):
        stored = cd[hash_offset - number * hash_size:hash_offset - (number - 1) * hash_size]
        if stored == bytes(hash_size):
            continue
        if number not in BLOB_SLOTS or number not in index:
            problems.append(f"special slot {number} has a hash of something outside the file")
            continue
        at = index[number]
        blob_length = struct.unpack_from(">I", blob, at + 4)[0]
        if hasher(blob[at:at + blob_length]).digest()[:hash_size] != stored:
            problems.append(f"the {BLOB_SLOTS[number]} blob does not match special slot {number}")
        checked_special.append(BLOB_SLOTS[number])

    exec_segment = ""
    if version >= 0x20400:
        base, limit, exec_flags = struct.unpack_from(">QQQ", cd, 64)
        text = segments.get("__TEXT")
        if text is None or (base, limit) != text:
            problems.append(f"the exec segment {base}..{base + limit} is not __TEXT {text}")
        exec_segment = f", exec segment __TEXT {base}..{base + limit}"

    identifier = cd[ident_offset:cd.index(b"\0", ident_offset)].decode()
    names = "|".join(n for bit, n in FLAGS.items() if flags & bit) or "none"
    summary = (f"CodeDirectory version {version:#x}, identifier {identifier}, flags {flags:#x} "
               f"({names}), {hash_name}, {page}-byte pages: {code_slots - len(bad_pages)} of "
               f"{code_slots} page hashes match (code limit {code_limit}){exec_segment}, "
               f"special slots {special}"
               + (f" ({', '.join(checked_special)} checked)" if checked_special else ""))
    return summary, problems


def main():
    if len(sys.argv) != 2:
        print("usage: verify_signature.py FILE", file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    try:
        summary, problems = verify(data)
    except (Broken, struct.error, ValueError) as e:
        print(f"{path}: {e}")
        return 1
    print(f"{path}: {summary}")
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
