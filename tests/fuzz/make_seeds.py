#!/usr/bin/env python3
"""Writes the seed corpora in tests/fuzz/corpus/TARGET from the cases below.

Each seed follows the input layout described at the head of its target's
source file. Run it again after changing a layout; libFuzzer's own finds go to
build/fuzz/corpus and never here.
"""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
I32_MIN, I32_MAX = -2**31, 2**31 - 1


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def record(red, green, blue, cell_width, cell_height, dotted):
    return i32(red, green, blue, cell_width, cell_height, dotted)


def u16(*values):
    return b"".join(struct.pack("<H", v) for v in values)


def settings_grid():
    def seed(before, width, height, file, any_width=0, noise=1, pixel=(0, 0), directory=b"C:\\plug\\"):
        return (before + u16(width, height) + i32(noise, any_width, *pixel) + u16(len(directory)) + directory
                + file)

    zero = record(0, 0, 0, 0, 0, 0)
    defaults = record(0, 0, 0, 16, 16, 0)
    white_10_20_dotted = record(255, 255, 255, 10, 20, 1)
    return {
        "no_file_first_load": seed(zero, 33, 33, b""),
        "no_file_defaults": seed(defaults, 33, 33, b""),
        "saved_white_10_20_dotted": seed(zero, 40, 40, white_10_20_dotted),
        "file_12_colour_only": seed(defaults, 20, 20, i32(255, 128, 0)),
        "file_13_low_byte": seed(record(0, 0, 0, 5, 16, 0), 20, 20, i32(1, 2, 3) + b"\x09"),
        "negative_spacings": seed(zero, 30, 30, record(0, 128, 255, -3, -4, 0)),
        "minus_one_and_min": seed(zero, 17, 9, record(1, 2, 3, -1, I32_MIN, 7), pixel=(I32_MIN, I32_MIN)),
        "far_pixel": seed(zero, 3, 3, record(1, 2, 3, I32_MIN, -1, 1), pixel=(I32_MAX, I32_MIN)),
        "max_spacing_dotted": seed(zero, 255, 63, record(9, 9, 9, I32_MAX, 2, -1)),
        "file_40_bytes": seed(defaults, 64, 8, record(7, 7, 7, 2, 2, 1) + bytes(range(16))),
        "file_23_bytes": seed(record(1, 1, 1, 3, 3, 1), 12, 12, bytes([0xFF] * 23)),
        "buffer_size_limit": seed(defaults, 0, 3, b"", any_width=715827849),
        "buffer_size_over": seed(defaults, 1, 1, b"", any_width=715827850),
        "buffer_size_negative": seed(defaults, 1, 0, b"", any_width=-1),
        # Wider and higher than one cell of the largest spacing, 256.
        "wide_max_spacing": seed(zero, 1000, 65, record(0, 0, 255, 256, 256, 0)),
        "high_max_spacing_dotted": seed(zero, 40, 1500, record(255, 0, 0, 3, 256, 1)),
        "widest_image": seed(defaults, 4095, 4095, b""),
        # The longest directory that fits beside the name and its zero, and one
        # byte more.
        "directory_245": seed(defaults, 5, 5, b"", directory=b"D" * 244 + b"\\"),
        "directory_246": seed(defaults, 5, 5, b"", directory=b"D" * 245 + b"\\"),
        "directory_zero_inside": seed(defaults, 5, 5, b"", directory=b"C:\\a\\" + b"\0" + b"x" * 300),
        "directory_empty": seed(defaults, 5, 5, b"", directory=b""),
        # A double-byte character whose second byte is the separator's.
        "directory_double_byte": seed(defaults, 5, 5, b"", directory="C:\\表\\".encode("cp932")),
    }


def bounded_int():
    def seed(text, low=2, high=256):
        return i32(low, high) + text

    return {
        "one": seed(b"1"),
        "too_big": seed(b"999"),
        "negative": seed(b"-5"),
        "empty": seed(b""),
        "digits_then_letters": seed(b"12abc"),
        "space_sign": seed(b" \t+17"),
        "just_over_int32": seed(b"2147483648"),
        "just_under_int32": seed(b"-2147483649", I32_MIN, I32_MAX),
        "int32_max": seed(b"2147483647", I32_MIN, I32_MAX),
        "long_digits": seed(b"9" * 40),
        "full_width_digit": seed("１２".encode("cp932")),
        "sign_alone": seed(b"-"),
        "sign_letter": seed(b"+x"),
        "white_space_only": seed(b" \n\r\v\f"),
        "digit_past_29": seed(b" " * 28 + b"5"),
        "zero_inside": seed(b"1\x002"),
        "equal_bounds": seed(b"77", 5, 5),
        "wide_bounds": seed(b"-123456", I32_MIN, I32_MAX),
    }


def pixel_pack():
    def seed(layout, y, x_first, x_last, row, mode=0, count_choice=0, count=0,
             offset_choice=(0, 1, 2), offsets=(0, 0, 0), noise=1):
        return (bytes([layout]) + i32(mode, y, x_first, x_last) + bytes([count_choice]) + i32(count)
                + bytes(offset_choice) + i32(*offsets) + i32(noise) + row)

    bgr = lambda r, g, b: bytes([b, g, r])
    ramp = bytes((i * 37) & 0xFF for i in range(3 * 64))
    return {
        "565_white": seed(1, 0, 0, 7, bgr(255, 255, 255) * 8),
        "565_dither_x0": seed(1, 0, 0, 0, bgr(4, 2, 0)),
        "565_dither_x1": seed(1, 0, 1, 1, bgr(4, 2, 0)),
        "555_sevens": seed(0, 5, 3, 10, bgr(7, 7, 7) * 8),
        "24_usual_order": seed(2, 0, 0, 63, ramp, offset_choice=(2, 1, 0)),
        "32_usual_order": seed(3, 0, 0, 63, ramp, offset_choice=(2, 1, 0)),
        "32_same_offsets": seed(3, 1, 0, 15, ramp, offset_choice=(1, 1, 1)),
        "24_bad_offsets": seed(2, 0, 0, 15, ramp, offset_choice=(200, 210, 0), offsets=(3, -1, 0)),
        "8_bit_nothing": seed(4, 0, 0, 63, ramp, mode=8),
        "mode_min_nothing": seed(4, 0, 0, 63, ramp, mode=I32_MIN),
        "full_line": seed(1, 7, 0, 639, ramp),
        "wider_than_line": seed(0, 0, 0, 1000, ramp),
        "whole_int_range": seed(3, -1, I32_MIN, I32_MAX, ramp),
        "reversed_columns": seed(1, 0, I32_MAX, I32_MIN, ramp),
        "raw_count_huge": seed(2, 0, 0, 0, ramp, count_choice=1, count=I32_MAX),
        "raw_count_negative": seed(1, 0, 0, 0, ramp, count_choice=1, count=-5),
        "negative_positions": seed(1, I32_MIN, -3, 4, ramp),
    }


def picker_math():
    def seed(a, b, c, d, width=40, channel=0, colour=(0, 0, 0, 0, 0, 0)):
        return i32(a, b, c, d) + bytes([width, channel & 0xFF]) + i32(*colour)

    return {
        "template_disc": seed(30, 30, 50, 50, width=60, colour=(255, 0, 0, 0, 255, 255)),
        "disc_centre": seed(0, 0, 25, 50, width=60),
        "left_of_centre": seed(-10, 0, 25, 50, colour=(0, 0, 0, 360, 255, 255)),
        "rim": seed(25, 0, 25, 50),
        # One pixel inside the rim of a disc of radius 255: saturation 254, not yet full.
        "inside_rim_254": seed(254, 0, 255, 510),
        "bar_ends": seed(0, 49, 50, 60, width=60, channel=1, colour=(10, 20, 30, 209, 170, 30)),
        "size_one": seed(0, 1, 1, 1, width=1, channel=2),
        "size_zero": seed(0, 0, 0, 0, width=0),
        "negative_sizes": seed(-1, -1, -2, I32_MIN, width=5, channel=-1),
        "int32_extremes": seed(I32_MIN, I32_MAX, I32_MAX, I32_MIN, width=127, channel=1),
        "far_pointer": seed(I32_MAX, I32_MIN, 1, 2, channel=0),
        "raw_colour_extremes": seed(3, 4, 5, 6, colour=(I32_MIN, I32_MAX, -1, I32_MIN, I32_MAX, I32_MIN)),
        "huge_radius": seed(1 << 30, 1 << 30, 1 << 30, I32_MAX, width=127),
    }


def leftover_name():
    run = "5f3a9c01d2e4b6a7"

    def output(name):
        return b"\x00" + name.encode("utf-8")

    def folder(name):
        return b"\x01" + name.encode("utf-8")

    return {
        "output": output(".photo.png.qrlhost-%s-1a.tmp" % run),
        "output_jpeg_upper": output(".IMG 0001.JPEG.qrlhost-%s-ffffffff.tmp" % run),
        "output_nested_tag": output(".a.qrlhost-%s-1.tmp.webp.qrlhost-%s-2.tmp" % (run, run)),
        "output_not_an_image": output(".notes.txt.qrlhost-%s-2.tmp" % run),
        "output_old_process_name": output(".a.png.qrlhost-1a4-3.tmp"),
        "output_upper_tag": output(".a.png.QRLHOST-%s-3.TMP" % run.upper()),
        "output_separator": output(".a.png\\b.qrlhost-%s-3.tmp" % run),
        "folder": folder("qrlhost-%s-2" % run),
        "folder_leading_zero": folder("qrlhost-%s-02" % run),
        "folder_short_run": folder("qrlhost-%s-2" % run[1:]),
    }


def png_writer():
    def seed(width, height, strip=0, level=10, flags=0, mode=0, noise=1, pieces=0, unit=0, tail=b""):
        return u16(width - 1, height - 1) + bytes([strip, level, flags, mode]) + i32(noise) + bytes([pieces, unit]) + tail

    metadata = bytes(range(256)) * 2
    return {
        "one_pixel": seed(1, 1),
        "one_pixel_alpha": seed(1, 1, flags=8),
        "column": seed(1, 700, strip=9),
        "row": seed(2999, 1),
        "odd_noise_strips_of_5": seed(333, 77, strip=4, flags=3 << 5),
        "smooth_alpha_adaptive": seed(640, 200, flags=4 | 8 | (1 << 5), mode=1, unit=2),
        "flat_blocks_level_9": seed(500, 300, level=9, mode=2, unit=4),
        "stored_primed": seed(97, 33, strip=15, level=0, flags=16, mode=1),
        "rle_tail_pixels": seed(64, 64, strip=6, flags=3, mode=3, tail=b"\x10\x20\x30\xff" * 50),
        "every_metadata_piece": seed(40, 30, pieces=31, unit=1, tail=metadata),
        "huffman_only_filtered_metadata": seed(120, 80, strip=2, level=5, flags=2 | (2 << 5), pieces=21, unit=3,
                                               tail=metadata),
    }


def jpeg_writer():
    def seed(width, height, mcu_rows=1, quality=90, subsampling=0, threads=1, mode=0, noise=1, tail=b""):
        flags = subsampling | (threads - 1) << 2 | mode << 4
        return u16(width - 1, height - 1) + bytes([mcu_rows - 1, quality - 1, flags]) + i32(noise) + tail

    return {
        "one_pixel": seed(1, 1),
        "one_mcu_row_420": seed(40, 16, subsampling=2),
        "column_422_threads_4": seed(1, 700, mcu_rows=3, subsampling=1, threads=4, mode=1),
        "row": seed(1200, 9, mode=2),
        "odd_noise_444": seed(333, 77, mcu_rows=2, threads=3, quality=95),
        "smooth_420_quality_1": seed(250, 250, mcu_rows=5, quality=1, subsampling=2, mode=1),
        "flat_blocks_quality_100": seed(129, 200, mcu_rows=8, quality=100, mode=2, threads=2),
        "tail_pixels_422": seed(64, 64, subsampling=1, mode=3, tail=b"\x10\x20\x30\xff" * 50),
    }


def gif_writer():
    def seed(width, height, colours=0, set_size=0, alpha=0, noise=1, tail=b""):
        return u16(width - 1, height - 1) + bytes([colours, set_size, alpha]) + i32(noise) + tail

    return {
        "one_pixel": seed(1, 1),
        "one_pixel_clear": seed(1, 1, alpha=1, noise=8),
        "noise_quantised": seed(120, 90),
        "noise_quantised_with_holes": seed(120, 90, alpha=1),
        "a_set_of_257": seed(64, 64, colours=1, set_size=128, noise=3),
        "255_and_clear": seed(64, 64, colours=1, set_size=127, alpha=1, noise=5),
        "grid_on_gradient_any_alpha": seed(200, 150, colours=2, alpha=2),
        "column": seed(1, 599, colours=1, set_size=20),
        "row_from_the_tail": seed(599, 1, colours=3, alpha=3, tail=bytes(range(256)) * 3),
    }


def container_scan():
    """Small image files of each format the scan reads, with its metadata."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    def png(chunks, colour_type=2, depth=8):
        header = struct.pack(">IIBBBBB", 2, 2, depth, colour_type, 0, 0, 0)
        rows = b"".join(b"\0" + bytes(6) for _ in range(2))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(chunk(k, d) for k, d in chunks)
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    def jpeg(segments):
        frame = segment(0xC0, bytes([8, 0, 8, 0, 8, 1, 1, 0x11, 0]))
        scan = segment(0xDA, bytes([1, 1, 0, 0, 0x3F, 0])) + b"\x12\xff\x00\x34\xff\xd0\x56"
        return b"\xff\xd8" + b"".join(segment(m, b) for m, b in segments) + frame + scan + b"\xff\xd9"

    def le_tiff(entries, exif=()):
        """A little-endian TIFF; entries are (tag, type, count, value bytes)."""
        def directory(items, at):
            out, values = struct.pack("<H", len(items)), b""
            base = at + 2 + 12 * len(items) + 4
            for tag, kind, count, value in sorted(items):
                if len(value) <= 4:
                    out += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
                else:
                    out += struct.pack("<HHII", tag, kind, count, base + len(values))
                    values += value + (b"\0" if len(value) % 2 else b"")
            return out + struct.pack("<I", 0) + values
        own = [(256, 3, 1, struct.pack("<H", 2)), (257, 3, 1, struct.pack("<H", 2)), (258, 3, 1, b"\x08\0"),
               (262, 3, 1, b"\x01\0"), (277, 3, 1, b"\x01\0"), (279, 4, 1, struct.pack("<I", 4))] + list(entries)
        placeholder = own + [(273, 4, 1, bytes(4))] + ([(34665, 4, 1, bytes(4))] if exif else [])
        first = directory(placeholder, 8)
        exif_at = 8 + len(first)
        second = directory(list(exif), exif_at) if exif else b""
        strip_at = exif_at + len(second)
        final = own + [(273, 4, 1, struct.pack("<I", strip_at))]
        if exif:
            final.append((34665, 4, 1, struct.pack("<I", exif_at)))
        return b"II*\0" + struct.pack("<I", 8) + directory(final, 8) + second + b"\x10\x20\x30\x40"

    def bmp(width, height, bits, compression, pixels):
        offset = 14 + 40 + (4 << bits if bits <= 8 else 0)
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835, 0, 0)
        palette = bytes(4 << bits) if bits <= 8 else b""
        return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels

    iptc = b"\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x19\x00\x05grids"
    resources = b"8BIM\x04\x04\0\0" + struct.pack(">I", len(iptc)) + iptc + (b"\0" if len(iptc) % 2 else b"")
    raw = "\niptc\n%8d\n%s\n" % (len(iptc), iptc.hex())
    exif = le_tiff([(282, 5, 1, struct.pack("<II", 72, 1)), (283, 5, 1, struct.pack("<II", 72, 1)),
                    (274, 3, 1, b"\x06\0")])
    xmp = b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
    profile = struct.pack(">I", 140) + b"profile" * 19 + b"p"  # a profile's header gives its size
    trailer = b"\x01" + bytes(range(255, -1, -1)) + b"\0"
    gif_image = b"\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0"
    gif_head = b"GIF89a\x01\0\x01\0\x80\0\0" + bytes(3) + b"\xff\xff\xff"
    return {
        "png_metadata": png([(b"gAMA", struct.pack(">I", 45455)), (b"sRGB", b"\0"), (b"cHRM", bytes(32)),
                             (b"iCCP", b"icc\0\0" + zlib.compress(profile)),
                             (b"pHYs", struct.pack(">IIB", 2835, 2835, 1)), (b"bKGD", b"\0\1\0\2\0\3"),
                             (b"tEXt", b"Title\0grid"), (b"zTXt", b"Comment\0\0" + zlib.compress(b"made here")),
                             (b"iTXt", b"XML:com.adobe.xmp\0\1\0\0\0" + zlib.compress(xmp)),
                             (b"zTXt", b"Raw profile type iptc\0\0" + zlib.compress(raw.encode())),
                             (b"eXIf", exif), (b"vpAg", b"abc"), (b"tIME", bytes(7)), (b"sBIT", b"\5\6\5")]),
        "png_palette_background": png([(b"PLTE", b"\1\2\3\4\5\6"), (b"bKGD", b"\1"), (b"hIST", b"\0\1\0\2"),
                                       (b"tRNS", b"\0")], colour_type=3),
        "png_grey16_aspect": png([(b"bKGD", b"\x12\x34"), (b"pHYs", struct.pack(">IIB", 1, 2, 0))],
                                 colour_type=0, depth=16),
        "jpeg_metadata": jpeg([(0xE0, b"JFIF\0\1\2\0\0\x48\0\x48\0\0"), (0xE1, b"Exif\0\0" + exif),
                               (0xE1, b"http://ns.adobe.com/xap/1.0/\0" + xmp),
                               (0xE2, b"ICC_PROFILE\0\2\2" + profile[70:]), (0xE2, b"ICC_PROFILE\0\1\2" + profile[:70]),
                               (0xED, b"Photoshop 3.0\0" + resources), (0xFE, b"a comment"), (0xFE, b"")]),
        "jpeg_exif_resolution": jpeg([(0xE1, b"Exif\0\0" + exif)]),
        # Metadata that is not what it claims: a 1-byte EXIF, a profile of
        # pieces 1 and 3 of 3, a PNG profile that is no profile.
        "jpeg_broken_metadata": jpeg([(0xE1, b"Exif\0\0M"), (0xE2, b"ICC_PROFILE\0\1\3" + profile[:50]),
                                      (0xE2, b"ICC_PROFILE\0\3\3" + profile[100:])]),
        "png_broken_metadata": png([(b"eXIf", b"M"), (b"iCCP", b"icc\0\0" + zlib.compress(b"ab"))]),
        # Image data too short for the rows its header claims.
        "png_short_data": (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 8, 2, 0, 0, 1))
                           + chunk(b"IDAT", zlib.compress(bytes(64))) + chunk(b"IEND", b"")),
        # A lossy WebP whose first partition is far too short for its
        # macroblocks.
        "webp_short_partition": b"RIFF" + struct.pack("<I", 4 + 8 + 40) + b"WEBPVP8 " + struct.pack("<I", 40)
                                + bytes([0x10 | (30 << 5) & 0xFF, (30 << 5) >> 8, 0, 0x9D, 0x01, 0x2A])
                                + struct.pack("<HH", 16383, 16383) + bytes(30),
        "gif_comment_xmp": gif_head + b"\x21\xfe\x05hello\0\x21\xfe\0" + b"\x21\xff\x0bXMP DataXMP" + xmp
                           + trailer + b"\x21\xf9\x04\0\x0a\0\0\0" + gif_image + gif_image + b"\x3b",
        "bmp_24": bmp(3, 2, 24, 0, bytes(24)),
        "bmp_rle8": bmp(4, 3, 8, 1, b"\x04\x07\0\0\0\x03\1\2\3\0\x01\x05\0\0\0\x02\x01\0\x03\x09\0\1"),
        "bmp_os2": b"BM" + struct.pack("<IHHIIHHHH", 26 + 16, 0, 0, 26, 12, 2, 2, 1, 24) + bytes(16),
        "tiff_big_endian": b"MM\0*" + struct.pack(">IH", 8, 4)
                           + b"".join(struct.pack(">HHII", t, 4, 1, v) for t, v in
                                      ((256, 2), (257, 2), (273, 62), (279, 4)))
                           + struct.pack(">I", 0) + b"\x10\x20\x30\x40",
        "bmp_rle4": bmp(5, 2, 4, 2, b"\x05\x12\0\0\0\x03\x12\x30\0\1"),
        "tiff_metadata": le_tiff([(271, 2, 4, b"Cam\0"), (282, 5, 1, struct.pack("<II", 300, 1)),
                                  (283, 5, 1, struct.pack("<II", 300, 1)), (296, 3, 1, b"\x02\0"),
                                  (700, 1, len(xmp), xmp), (33723, 7, len(iptc), iptc),
                                  (34675, 7, len(profile), profile)],
                                 exif=[(33434, 5, 1, struct.pack("<II", 1, 125)), (34855, 3, 1, b"\x90\x01")]),
    }


def exif_upright():
    """Cameras' EXIF after the turned picture's size (u32 width, u32 height)."""
    def tiff(order, first, exif=(), thumbnail=(), thumbnail_bytes=b""):
        """Entries are (tag, type, count, value bytes); the pointers are filled in."""
        def directory(items, at, link=0):
            out, values = struct.pack(order + "H", len(items)), b""
            base = at + 2 + 12 * len(items) + 4
            for tag, kind, count, value in sorted(items):
                if len(value) <= 4:
                    out += struct.pack(order + "HHI", tag, kind, count) + value.ljust(4, b"\0")
                else:
                    out += struct.pack(order + "HHII", tag, kind, count, base + len(values))
                    values += value + (b"\0" if len(value) % 2 else b"")
            return out + struct.pack(order + "I", link) + values

        def sized(items, extra):
            return len(directory(list(items) + [(t, 4, 1, bytes(4)) for t in extra], 0))

        extra_first = [0x8769] if exif else []
        first_at = 8
        exif_at = first_at + sized(first, extra_first)
        thumbnail_at = exif_at + (sized(exif, []) if exif else 0)
        data_at = thumbnail_at + sized(thumbnail, [0x201, 0x202])
        u32 = lambda v: struct.pack(order + "I", v)
        first = list(first) + ([(0x8769, 4, 1, u32(exif_at))] if exif else [])
        out = directory(first, first_at, thumbnail_at if thumbnail else 0)
        out += directory(list(exif), exif_at) if exif else b""
        if thumbnail:
            out += directory(list(thumbnail) + [(0x201, 4, 1, u32(data_at)), (0x202, 4, 1, u32(len(thumbnail_bytes)))],
                             thumbnail_at) + thumbnail_bytes
        return (b"II*\0" if order == "<" else b"MM\0*") + u32(8) + out

    def camera(order, orientation, dimension_type=3, with_thumbnail=True):
        h = lambda v: struct.pack(order + "H", v)
        r = lambda n, d: struct.pack(order + "II", n, d)
        dimension = (lambda v: h(v)) if dimension_type == 3 else (lambda v: struct.pack(order + "I", v))
        first = [(0x10F, 2, 4, b"WZQ\0"), (0x112, 3, 1, h(orientation)), (0x11A, 5, 1, r(300, 1)),
                 (0x11B, 5, 1, r(72, 1)), (0x128, 3, 1, h(2))]
        exif = [(0x829A, 5, 1, r(1, 125)), (0x927C, 7, 10, b"maker note"), (0xA002, dimension_type, 1, dimension(640)),
                (0xA003, dimension_type, 1, dimension(480))]
        thumbnail = [(0x103, 3, 1, h(6)), (0x11A, 5, 1, r(72, 1)), (0x11B, 5, 1, r(72, 1))] if with_thumbnail else []
        return tiff(order, first, exif, thumbnail, b"\xff\xd8" + bytes(30) + b"\xff\xd9")

    turned = struct.pack("<II", 480, 640)
    return {
        "intel_6_thumbnail": turned + camera("<", 6),
        "motorola_8_long_sizes": turned + camera(">", 8, dimension_type=4),
        "intel_3_no_thumbnail": struct.pack("<II", 640, 480) + camera("<", 3, with_thumbnail=False),
        "motorola_5_too_wide_for_short": struct.pack("<II", 70000, 640) + camera(">", 5),
        "upright": turned + camera("<", 1),
        "orientation_only": turned + tiff(">", [(0x112, 3, 1, b"\0\6")]),
        "ten_bytes": turned + b"II*\0\x08\0\0\0\x01\0",
        "cut_in_the_entry": turned + camera("<", 6)[:8 + 2 + 12 + 9],
    }
def grid_pixels(width, height, alpha):
    """8-bit RGB (or RGBA) rows of a small picture with a magenta grid every 4 pixels; with alpha, clear at the
    top and opaque to the right."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            on_grid = x % 4 == 0 or y % 4 == 0
            pixels += bytes((255, 0, 255) if on_grid else (x * 16 % 256, y * 16 % 256, 128))
            if alpha:
                pixels.append(0 if y < 2 else x * 255 // (width - 1))
    return bytes(pixels)


def tool_helpers(work):
    """For seeds made by other programs: a file name in the folder `work`, and a program run quietly, which
    must succeed."""
    def path(name):
        return os.path.join(work, name)

    def run(*arguments):
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path, run


def write_grid_pictures(path, extension, encode):
    """The 16 x 12 grid picture, opaque and with alpha, as path("opaque" + extension) and path("alpha" +
    extension), in the form encode(width, height, alpha) gives."""
    for name, alpha in (("opaque", False), ("alpha", True)):
        with open(path(name + extension), "wb") as f:
            f.write(encode(16, 12, alpha))


def write_metadata_files(path):
    """An EXIF structure (orientation 6), an XMP packet and a profile's bytes, as the files path("exif"),
    path("xmp") and path("icc") that the tools take."""
    with open(path("exif"), "wb") as f:
        f.write(b"II*\0" + struct.pack("<IHHHII", 8, 1, 274, 3, 1, 6) + b"\0\0\0\0")
    with open(path("xmp"), "wb") as f:
        f.write(b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")
    with open(path("icc"), "wb") as f:
        f.write(b"a profile")


def webp_reader():
    """Small WebP files made by Debian's webp tools from pictures written here."""
    def pam(width, height, alpha):
        header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" % (
            width, height, 4 if alpha else 3, "RGB_ALPHA" if alpha else "RGB")
        return header.encode() + grid_pixels(width, height, alpha)

    seeds = {}
    with tempfile.TemporaryDirectory() as work:
        path, run = tool_helpers(work)
        write_grid_pictures(path, ".pam", pam)
        outputs = {
            "lossy": ["cwebp", "-quiet", "-q", "60", path("opaque.pam")],
            "lossless": ["cwebp", "-quiet", "-lossless", path("opaque.pam")],
            "lossy_alpha": ["cwebp", "-quiet", "-q", "60", path("alpha.pam")],
            "lossless_alpha": ["cwebp", "-quiet", "-lossless", "-exact", path("alpha.pam")],
        }
        for name, command in outputs.items():
            run(*command, "-o", path(name + ".webp"))
        run("img2webp", "-lossless", path("opaque.pam"), "-lossy", path("alpha.pam"), "-o", path("animation.webp"))
        write_metadata_files(path)
        run("webpmux", "-set", "icc", path("icc"), path("lossy_alpha.webp"), "-o", path("m1.webp"))
        run("webpmux", "-set", "exif", path("exif"), path("m1.webp"), "-o", path("m2.webp"))
        run("webpmux", "-set", "xmp", path("xmp"), path("m2.webp"), "-o", path("metadata.webp"))
        for name in list(outputs) + ["animation", "metadata"]:
            with open(path(name + ".webp"), "rb") as f:
                seeds[name] = f.read()
    return seeds


def avif_reader():
    """Small AVIF files made by avifenc (Debian's libavif-bin) from pictures written here."""
    def png(width, height, alpha):
        rows = grid_pixels(width, height, alpha)
        stride = width * (4 if alpha else 3)
        raw = b"".join(b"\0" + bytes(rows[y * stride:(y + 1) * stride]) for y in range(height))
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")

    seeds = {}
    with tempfile.TemporaryDirectory() as work:
        path, run = tool_helpers(work)
        write_grid_pictures(path, ".png", png)
        write_metadata_files(path)
        outputs = {
            "yuv420_8bit": ["-d", "8", "-y", "420", path("opaque.png")],
            "yuv444_10bit": ["-d", "10", "-y", "444", path("opaque.png")],
            "monochrome": ["-d", "8", "-y", "400", path("opaque.png")],
            "alpha_premultiplied": ["-d", "8", "-y", "420", "--premultiply", path("alpha.png")],
            "turned_mirrored": ["-d", "8", "-y", "420", "--irot", "1", "--imir", "0", path("opaque.png")],
            "metadata": ["-d", "8", "-y", "420", "--icc", path("icc"), "--exif", path("exif"), "--xmp", path("xmp"),
                         path("alpha.png")],
            "sequence": ["-d", "8", "-y", "420", path("opaque.png"), path("alpha.png")],
        }
        for name, arguments in outputs.items():
            run("avifenc", "-s", "10", *arguments, path(name + ".avif"))
            with open(path(name + ".avif"), "rb") as f:
                seeds[name] = f.read()
    return seeds


def cjpeg_of(width, height, sample):
    """cjpeg (libjpeg-turbo-progs) over a width x height RGB picture of sample(x, y, channel): a function of
    cjpeg's flags that gives the file it writes."""
    pixels = bytes(sample(x, y, c) for y in range(height) for x in range(width) for c in range(3))
    ppm = b"P6\n%d %d\n255\n" % (width, height) + pixels

    def cjpeg(*flags):
        return subprocess.run(["cjpeg", *flags], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    return cjpeg


def jpeg_read():
    """Small JPEGs of every kind cjpeg (libjpeg-turbo-progs) writes, after two bytes of cut point, and a
    hand-written progressive file of end-of-band runs."""
    cjpeg = cjpeg_of(40, 24, lambda x, y, c: (x * 6 + y * 3 + c * 50 + (x * y) % 7 * 9) % 256)

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    # 16 x 16 grey, every block flat: a DC scan of four 1-bit zeros, then
    # three AC scans, each one end-of-band run of 4 blocks (symbol 2, 4 bits).
    eob_runs = (b"\xff\xd8" + segment(0xDB, bytes(1) + bytes([1] * 64))
                + segment(0xC2, bytes([8, 0, 16, 0, 16, 1, 1, 0x11, 0]))
                + segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0]))
                + segment(0xC4, bytes([0x10, 0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))
                + segment(0xDA, bytes([1, 1, 0, 0, 0, 0])) + b"\x0f"
                + (segment(0xDA, bytes([1, 1, 0, 1, 63, 0])) + b"\x2f") * 3 + b"\xff\xd9")
    whole, half = b"\0\0", struct.pack("<H", 500)
    return {
        "baseline_444": whole + cjpeg("-quality", "90", "-sample", "1x1"),
        "baseline_420_cut": half + cjpeg("-quality", "75"),
        "grey": whole + cjpeg("-grayscale"),
        "progressive": half + cjpeg("-progressive"),
        "arithmetic": whole + cjpeg("-arithmetic"),
        "arithmetic_progressive": half + cjpeg("-arithmetic", "-progressive", "-sample", "1x1"),
        "restart_markers": half + cjpeg("-restart", "1"),
        "rgb": whole + cjpeg("-rgb"),
        "eob_runs": whole + eob_runs,
    }


def jpeg_pieces():
    """Small JPEGs with restart markers that cjpeg (libjpeg-turbo-progs) writes, after a byte of threads and a
    byte of places to cut per piece."""
    cjpeg = cjpeg_of(37, 70, lambda x, y, c: (x * 5 + y * 4 + c * 60 + (x * y) % 11 * 7) % 256)
    return {
        "420_every_row": bytes([2, 0]) + cjpeg("-quality", "80", "-restart", "1"),
        "420_part_of_a_row": bytes([3, 1]) + cjpeg("-quality", "80", "-restart", "1B"),
        "422_five_mcus": bytes([1, 2]) + cjpeg("-sample", "2x1", "-restart", "5B"),
        "444_two_rows": bytes([0, 0]) + cjpeg("-sample", "1x1", "-restart", "2"),
        "grey_three_mcus": bytes([2, 0]) + cjpeg("-grayscale", "-restart", "3B"),
    }


def png_reader():
    """PNG files of every colour type and depth, interlaced or not, with a
    palette and tRNS, in one IDAT or several."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}

    def scanlines(width, height, colour_type, depth, x0=0, y0=0, dx=1, dy=1):
        out = b""
        for y in range(y0, height, dy):
            bits = ""
            for x in range(x0, width, dx):
                for c in range(channels[colour_type]):
                    top = 3 if colour_type == 3 else (1 << depth) - 1
                    bits += format((x * 7 + y * 13 + c * 5) % (top + 1), "0%db" % depth)
            if bits:
                bits += "0" * (-len(bits) % 8)
                out += bytes([y % 5 and 1]) + int(bits, 2).to_bytes(len(bits) // 8, "big")
        return out

    def png(width, height, colour_type, depth, interlaced=False, extra=(), pieces=1):
        if interlaced:
            passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
            raw = b"".join(scanlines(width, height, colour_type, depth, *p) for p in passes)
        else:
            raw = scanlines(width, height, colour_type, depth)
        data = zlib.compress(raw)
        step = max(1, -(-len(data) // pieces))
        header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(chunk(k, d) for k, d in extra)
                + b"".join(chunk(b"IDAT", data[at:at + step]) for at in range(0, len(data), step))
                + chunk(b"IEND", b""))

    palette = (b"PLTE", bytes(range(12)))
    seeds = {}
    for colour_type, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            for interlaced in (False, True):
                extra = (palette,) if colour_type == 3 else ()
                name = "type%d_%dbit%s" % (colour_type, depth, "_adam7" if interlaced else "")
                seeds[name] = png(9, 7, colour_type, depth, interlaced, extra)
    seeds["palette_trns"] = png(9, 7, 3, 4, False, (palette, (b"tRNS", b"\x00\x80")))
    seeds["grey_key"] = png(9, 7, 0, 8, True, ((b"tRNS", b"\x00\x07"),))
    seeds["rgb16_key"] = png(5, 5, 2, 16, False, ((b"tRNS", bytes(6)),))
    seeds["rgba_pieces"] = png(33, 17, 6, 8, False, (), 5)
    seeds["text_before_data"] = png(4, 4, 2, 8, False, ((b"tEXt", b"Title\0grid"), (b"gAMA", struct.pack(">I", 45455))))
    return seeds


def input_list():
    return {
        "lines": b"a.jpg\nphotos\nin/*.png\n",
        "crlf_and_blank": b"\xef\xbb\xbfa.jpg\r\n\r\n\nb c.png",
        "scripts": "caf\u00e9.jpg\n\u5199\u771f.png\n\U0001f4f7.gif\n".encode(),
        "nul_ended": b"a.jpg\0b.jpg\0",
        "latin1": b"ok\ncaf\xe9.jpg\n",
        "overlong_and_surrogate": b"a\xc0\xafb\n\xed\xa0\x80\n",
        "cut_character": b"\xe5\x86",
    }


def pattern_match():
    # The split, then symbols: 0 a, 1 A, 2 b, 3 B, 4 ., 5 e-acute, 6 kanji,
    # 7 camera, 8 *, 9 ?, 10 Z.
    def seed(name, pattern):
        return bytes([len(name)]) + bytes(name) + bytes(pattern)

    return {
        "star_dot": seed([0, 2, 4, 0], [8, 4, 1]),
        "question_wide": seed([6, 7, 4, 2], [9, 9, 4, 8]),
        "backtrack": seed([0, 2, 0, 2, 0, 3], [8, 0, 3]),
        "case": seed([1, 3, 10], [0, 2, 8]),
        "empty_name": seed([], [8, 8]),
        "no_match": seed([0, 0], [9, 9, 9]),
    }


def main():
    for target, seeds in (("settings_grid", settings_grid()), ("bounded_int", bounded_int()),
                          ("pixel_pack", pixel_pack()), ("picker_math", picker_math()), ("leftover_name", leftover_name()),
                          ("container_scan", container_scan()), ("png_writer", png_writer()),
                          ("gif_writer", gif_writer()), ("exif_upright", exif_upright()), ("jpeg_read", jpeg_read()),
                          ("jpeg_pieces", jpeg_pieces()),
                          ("webp_reader", webp_reader()), ("png_reader", png_reader()),
                          ("jpeg_writer", jpeg_writer()), ("input_list", input_list()),
                          ("pattern_match", pattern_match()),
                          ("avif_reader", avif_reader())):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
