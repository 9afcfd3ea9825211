#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are small valid and nearly valid inputs; run again after a
change of an input layout.  Inputs read through FuzzedDataProvider take
their numbers from the end of the input and their bytes from the front.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def crc32(data):
    """The container checksum: polynomial 0x04C11DB7, MSB first, start 0."""
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def entry(chipid, image, devtype=28, version=0x01020616, kind=0, checksum=None, size=None):
    header = struct.pack("<6I", 0xDEA78000 | devtype, chipid, version, kind,
                         crc32(image) if checksum is None else checksum,
                         len(image) if size is None else size)
    return header + image


def bit_header(date=b"2016/09/05"):
    fields = (b"\x00\x09\x0f\xf0\x0f\xf0\x0f\xf0\x0f\xf0\x00\x00\x01"
              b"a\x00\x08ic1_top\x00b\x00\x0f7vx690tffg1926\x00c\x00\x0b" + date + b"\x00"
              b"d\x00\x0908:32:09\x00e\x00\x00\x00\x10")
    return fields + b"\xff" * 8 + bytes.fromhex("000000BB11220044FFFFFFFFFFFFFFFFAA995566")


def jedec(rows=3, start=b"L0000000", close=b"*"):
    text = b"\x02NOTE small fuse map*\r\nQF0000384*\r\nG0*\r\nF0*\r\n" + start + b"\r\n"
    for r in range(rows):
        text += (b"01" * 64 if r % 2 else b"1100" * 32) + b"\r\n"
    return text + close + b"\r\nNOTE USER FLASH DATA*\r\nL0000384\r\n0101*\r\nC1234*\r\n\x03"


def fdp_tail_int32(value):
    """Bytes that FuzzedDataProvider reads back as this int32 from the end."""
    return struct.pack("<I", (value + 2**31) & 0xFFFFFFFF)


def seeds():
    small = bytes(range(64))
    plx = bytes([0x5A, 0x00, 0x0C, 0x00]) + bytes(12)
    yield "container", {
        "one_plx_image": entry(2, plx, version=0x01010403),
        "fpga_and_cpld": entry(1, bit_header() + small) + entry(0, small * 2, version=0x00020808),
        "every_chip": b"".join(entry(c, bytes([c]) * (c + 1)) for c in range(10)),
        "bad_checksum": entry(2, plx, checksum=1),
        "bad_magic": b"\x00" + entry(2, plx)[1:],
        "size_past_end": entry(2, plx, size=1000),
        "chip_id_too_large": entry(40, plx),
        "other_board_type": entry(2, plx, devtype=24),
        "header_cut_short": entry(2, plx)[:20],
    }
    flash = {}
    for name, chipid, contents in [
        (b"image.bit", 1, bit_header() + small),
        (b"module.svf", 9, b"STATE IDLE;\nSIR 8 TDI (16);\n"),
        (b"plx.BIT", 2, bytes([0x5A, 0, 4, 0, 1, 2, 3, 4])),
        (b"notes.txt", 0, b"text"),
        (b"big_chip.bit", 77, small),
        (b"negative.bit", -1, small),
        (b"empty.bit", 0, b""),
    ]:
        key = name.decode().replace(".", "_")
        flash[key] = name + contents + fdp_tail_int32(chipid) + bytes([len(name)])
    yield "flash_chip", flash
    yield "jedec", {
        "three_rows": b"\x10\x00" + jedec(),
        "short_start_line": b"\x10\x00" + jedec(start=b"L000000"),
        "no_start_line": b"\x10\x00" + jedec(start=b"L0000001"),
        "no_closing_star": b"\x10\x00" + jedec(close=b"")[:-40],
        "capacity_of_two": b"\x00\x02" + jedec(),
        "two_bytes": b"\x00\x08" + b"L0000000\n1000000001000000*",
    }
    yield "version_scan", {
        "fpga_version": b"2.6.22.1",
        "cpld_version": b"288",
        "wide_major": b"300.1.1.1",
        "letters": b"v1.2",
        "bit_header": bit_header(),
        "date_at_255": b"x" * 255 + b"2016/09/05" + b"x",
    }
    programs = [0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 15, 16, -1]
    opens = {}
    for name, text, program in [
        ("updater_card0", b"PCI,card:0", 14),
        ("card1_channel", b"PCI,card:1,channel:2", 1),
        ("type_and_desc", b'PCI,card:0,type:input,desc="a, b"', 14),
        ("openprogram", b"PCI,openprogram:3,card:1", 0),
        ("raw_family", b"RAW,card:0", 14),
        ("usb_family", b"USB", 14),
        ("missing_card", b"PCI,card:7", 14),
        ("unknown_key", b"PCI,colour=blue", 14),
    ]:
        opens[name] = text + bytes([0, programs.index(program)])
    yield "openstring", opens
    # One step each: the service is picked by the last byte; zero replies.
    yield "driver_reply", {f"service_{op}": bytes(48) + bytes([op]) for op in range(10)}
    # The same for the DMA and frame timing services: five of them.
    yield "dma_reply", {f"service_{op}": bytes(64) + bytes([op]) for op in range(5)}

    # One step each, the call picked by the last byte; zero replies.
    yield "capture_reply", {f"call_{op}": bytes(240) + bytes([op]) for op in range(4)}
    # Types from the last two bytes, the picture from the front.
    yield "colour", {
        f"from_{a}_to_{b}": bytes(range(0, 256, 3)) + bytes([b + 1, a + 1])
        for a, b in [(1, 4), (1, 6), (2, 3), (4, 6), (6, 3), (5, 5), (3, 1)]
    }

    # Mode texts end in their offset choice: an odd last byte reads from
    # the start; an even one takes the offset from the byte before (-2 + b % 83).
    def at_start(text):
        return text + b"\x01"

    def at_offset(text, offset):
        return text + bytes([offset + 2, 0])

    yield "videomode", {
        "raster_rate_attributes": at_start(b"SMPTE274/24P/RGBA/10B/FRAME/AUDIO8CH/BOTTOM2TOP/PLANAR"),
        "clock_word": at_start(b"SMPTE296/72P/89MHZ/YUV422A/16"),
        "raster_number": at_start(b"43/RGBA"),
        "long_token": at_start(b"0" * 30 + b"57RGBA"),
        "empty_token": at_start(b"SMPTE274//RGBA"),
        "empty": at_start(b""),
        "attributes_only": at_offset(b"x//YUV422_YUYV/12BDPX", 1),
        "offset_past_end": at_offset(b"x/RGBA", 40),
    }
    # Then the buffer size of the written text (-1 + b % 34) before the offset choice.
    yield "iomode", {
        "format_variant_flags": b"RGBA/12/HEAD/601/CLIP/2SI" + bytes([32, 1]),
        "both_ranges": b"YUV422/HEAD/FULL/601/274" + bytes([31, 1]),
        "short_buffer": b"YUV422STEREO/FULL/274" + bytes([6, 1]),
        "variant_at_offset": b"x12/CLIP" + bytes([32, 3, 0]),
        "empty_first_token": b"x/HEAD" + bytes([32, 3, 0]),
    }
    # Postfix, then "\\;" and the name; the last byte says whether the postfix counts.
    yield "syncmode", {
        "sdtv_external": b"\\;sdtv-external\x00",
        "hvttl_polarity": b"hrvr\\;ntsc-hvttl\x01",
        "hvttl_empty_postfix": b"\\;hvttl\x01",
        "refused_postfix": b"hfvf\\;internal\x01",
        "ltc_any_postfix": b"anything\\;pal-ltc\x01",
    }
    # Words separated by "\\;".
    yield "syncout", {
        "type_flags_level": b"bilevel\\;main\\;4.7",
        "hvttl_polarity": b"hvttl\\;hrvr\\;ongreen\\;25.5",
        "level_too_high": b"trilevel\\;25.6",
        "level_first": b"4.7\\;bilevel",
        "flags_together": b"automatic\\;main\\;module\\;green",
    }
    yield "preset", {
        "all_letters": b"VT123456789abcdefgK",
        "mixed_case": b"vtkSsD12",
        "refused": b"VTh",
        "empty": b"",
    }
    def option(card, code, value, content):
        return struct.pack("<BIi", card, code, value) + content
    yield "optionfile", {
        "empty": option(0, 5, 7, b""),
        "change": option(0, 5, 9, b"[card0]\n5=7\n6=1\n"),
        "other_card_last": option(0, 8, 2, b"[card0]\n5=9\n[card1]\n3=3\n"),
        "blanks_and_comments": option(0, 8, 2, b"# mine\n[card0]\n 5=7\n5 = 7\n[card1]\n 5=1\n"),
        "card_twelve": option(0, 2, 5, b"[card0]\n1=1\n[card12]\n2=2\n"),
        "long_line": option(0, 5, 9, b"[card0]\n#" + b"a" * 300 + b"5=7\n"),
        "no_newline": option(3, 1, -1, b"[card3]\r\n1=2"),
        "card_eleven": option(11, 4, 4, b"[card1]\n4=4\n"),
    }
    yield "timecode", {
        "groups": b"01:02:03:04",
        "drop_frame": b"23:59:59.29",
        "short_groups": b"1;2",
        "too_many_groups": b"1:2:3:4:5",
        "number": b"123456789",
        "signed_number": b"  -1000000",
        "largest": b"99:99:99:99",
    }
    # Key decoders: the first byte is the encoding code.
    yield "keytext", {
        "raw": b"\x01" + bytes(range(16)),
        "base64_lines": b"\x02AAECAwQF\r\nBgcICQoL\r\nDA0ODw==",
        "reversed": b"\x03" + bytes(range(16)),
        "hex": b"\x040a1B2c3D",
        "hex_reversed_odd": b"\x05" + b"f" * 33,
        "base64_too_long": b"\x02" + b"A" * 344,
        "unknown_code": b"\x06" + b"00",
    }
    # Jack services: a step's first byte picks the service (the fuzz data
    # provider reads integers from the end of the input).
    yield "jack_reply", {f"service_{op}": bytes(1700) + bytes([op]) for op in range(4)}
    # VTR: the last byte picks the step (0 raw text, 1 clip and command
    # list, 2 a deck wait, whose kind is the byte before); a raw text runs
    # to the first backslash that is not doubled.
    raw = {"device_type": b"011", "status_sense": b"620 05", "too_long": b"200 " + b"00" * 17}
    vtr = {f"raw_{name}": text + b"\\x" + bytes(300) + bytes([0]) for name, text in raw.items()}
    vtr["clip_and_list"] = bytes(2300) + bytes([1])
    vtr.update({f"wait_{kind}": bytes(300) + bytes([kind, 2]) for kind in range(3)})
    yield "vtr", vtr


def main():
    for target, files in seeds():
        directory = os.path.join(HERE, "corpus", target)
        os.makedirs(directory, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
