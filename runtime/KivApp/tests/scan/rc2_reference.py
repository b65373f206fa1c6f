#!/usr/bin/env python3
"""RC2 (RFC 2268) in CBC mode with a zero IV and PKCS #5 padding, written from the RFC, as an
encryptor independent of OpenSSL for effective key sizes that `openssl enc` cannot set.

    rc2_reference.py <key hex> <effective bits> <clear hex>   prints the ciphertext as Base64
    rc2_reference.py --self-test                               checks the RFC's test vectors
"""
import base64
import sys

PITABLE = bytes.fromhex(
    "d978f9c419ddb5ed28e9fd794aa0d89dc67e37832b76538e624c6488448bfba2"
    "179a59f587b34f1361456d8d09817d32bd8f40eb86b77b0bf09521225c6b4e82"
    "54d66593ce60b21c7356c014a78cf1dc1275ca1f3bbee4d1423dd430a33cb626"
    "6fbf0eda4669075727f21d9bbc944303f811c7f690ef3ee706c3d52fc8661ed7"
    "08e8eade8052eef784aa72ac354d6a2a961ad2715a1549744b9fd05e0418a4ec"
    "c2e0416e0f51cbcc2491af50a1f47039997c3a8523b8b47afc02365b25559731"
    "2d5dfa98e38a92ae05df2910676cbac9d300e6cfe19ea82c6316013f58e289a9"
    "0d38341bab33ffb0bb480c5fb9b1cd2ec5f3db47e5a59c770aa62068fe7fc1ad")
assert len(PITABLE) == 256


def expand(key, bits):
    t = len(key)
    l = bytearray(128)
    l[:t] = key
    for i in range(t, 128):
        l[i] = PITABLE[(l[i - 1] + l[i - t]) & 0xFF]
    t8 = (bits + 7) // 8
    tm = 0xFF >> (8 * t8 - bits)
    l[128 - t8] = PITABLE[l[128 - t8] & tm]
    for i in range(127 - t8, -1, -1):
        l[i] = PITABLE[l[i + 1] ^ l[i + t8]]
    return [l[2 * i] | l[2 * i + 1] << 8 for i in range(64)]


def encrypt_block(k, block):
    r = [block[2 * i] | block[2 * i + 1] << 8 for i in range(4)]
    shifts = (1, 2, 3, 5)
    j = 0

    def mix():
        nonlocal j
        for i in range(4):
            r[i] = (r[i] + k[j] + (r[i - 1] & r[i - 2]) + (~r[i - 1] & r[i - 3])) & 0xFFFF
            j += 1
            r[i] = ((r[i] << shifts[i]) | (r[i] >> (16 - shifts[i]))) & 0xFFFF

    def mash():
        for i in range(4):
            r[i] = (r[i] + k[r[i - 1] & 63]) & 0xFFFF

    for rounds in (5, 0, 6, 0, 5):
        if rounds == 0:
            mash()
        for _ in range(rounds):
            mix()
    return bytes(b for w in r for b in (w & 0xFF, w >> 8))


def cbc(key, bits, clear):
    k = expand(key, bits)
    pad = 8 - len(clear) % 8
    data = clear + bytes([pad]) * pad
    prev = bytes(8)
    out = b""
    for i in range(0, len(data), 8):
        prev = encrypt_block(k, bytes(a ^ b for a, b in zip(data[i:i + 8], prev)))
        out += prev
    return out


def self_test():
    vectors = [
        ("0000000000000000", 63, "0000000000000000", "ebb773f993278eff"),
        ("ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"),
        ("3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"),
        ("88", 64, "0000000000000000", "61a8a244adacccf0"),
        ("88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"),
    ]
    for key, bits, clear, cipher in vectors:
        got = encrypt_block(expand(bytes.fromhex(key), bits), bytes.fromhex(clear)).hex()
        if got != cipher:
            print("vector %s/%d: %s, not %s" % (key, bits, got, cipher))
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    key, bits, clear = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    print(base64.b64encode(cbc(bytes.fromhex(key), bits, bytes.fromhex(clear))).decode())
