#!/usr/bin/env python3
"""Renders every image of a built Resources folder at 1:1 into one PNG, each on the dark and on the light surface,
so the whole skin can be judged in one picture. Stretch templates with repeating segments are also shown
stretched, cut the way the program cuts them.

usage: tools/contact-sheet.py [RESOURCES_DIR] [OUTPUT_PNG]
       (defaults: build/bin/Resources and build/contact-sheet.png)
"""
import base64
import html
import os
import struct
import subprocess
import sys
import tempfile

DARK = "#141B17"
LIGHT = "#D2F0CE"
CAPTION = "#8A968F"
SHEET_WIDTH = 1600
GAP = 12
CAPTION_HEIGHT = 18
CAPTION_CHARACTER = 7
# A stretched template is shown this much larger than its image along each repeating direction.
STRETCH_EXTRA = 120


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def data_uri(path):
    with open(path, "rb") as file:
        return "data:image/png;base64," + base64.b64encode(file.read()).decode("ascii")


def parse_segments(text):
    segments = []
    for entry in text.split(","):
        size, kind = entry.split(":")
        segments.append((int(size), kind.strip() == "repeat"))
    return segments


def read_templates(resources):
    """(name, image path, columns, rows) of every template line that has a repeating segment."""
    listing = os.path.join(resources, "StretchTemplates.txt")
    if not os.path.exists(listing):
        return []
    templates = []
    with open(listing, encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\r\n")
            if len(line) < 3 or line.startswith(";"):
                continue
            fields = line.split("|")
            name, image = fields[0].split(":", 1)
            columns, rows = parse_segments(fields[1]), parse_segments(fields[2])
            if any(repeat for _, repeat in columns + rows):
                templates.append((name, os.path.join(resources, *image.split("\\")), columns, rows))
    return templates


def stretched_sizes(segments, extra):
    """Each segment's drawn size when the repeating ones share the extra pixels."""
    repeating = [size for size, repeat in segments if repeat]
    total = sum(repeating)
    return [size + (extra * size // total if repeat else 0) for size, repeat in segments]


class Sheet:
    def __init__(self):
        self.items = []
        self.x = GAP
        self.y = GAP
        self.row_height = 0

    def place(self, width, height, caption):
        cell_width = max(2 * width + 4 * GAP, len(caption) * CAPTION_CHARACTER)
        if self.x + cell_width > SHEET_WIDTH and self.x > GAP:
            self.x = GAP
            self.y += self.row_height + GAP
            self.row_height = 0
        position = (self.x, self.y)
        self.x += cell_width + GAP
        self.row_height = max(self.row_height, height + 2 * GAP + CAPTION_HEIGHT)
        return position

    def add(self, caption, width, height, draw):
        x, y = self.place(width, height, caption)
        box_width, box_height = width + 2 * GAP, height + 2 * GAP
        self.items.append(f'<rect x="{x}" y="{y}" width="{box_width}" height="{box_height}" fill="{DARK}"/>')
        self.items.append(f'<rect x="{x + box_width}" y="{y}" width="{box_width}" height="{box_height}" '
                          f'fill="{LIGHT}"/>')
        self.items.append(draw(x + GAP, y + GAP))
        self.items.append(draw(x + box_width + GAP, y + GAP))
        self.items.append(f'<text x="{x}" y="{y + box_height + 13}" font-family="DejaVu Sans" font-size="12" '
                          f'fill="{CAPTION}">{html.escape(caption)}</text>')

    def svg(self):
        height = self.y + self.row_height + GAP
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SHEET_WIDTH}" height="{height}">'
                f'<rect width="100%" height="100%" fill="#0B0F0D"/>' + "".join(self.items) + "</svg>")


def plain_image(uri, width, height):
    return lambda x, y: f'<image x="{x}" y="{y}" width="{width}" height="{height}" href="{uri}"/>'


def stretched_image(uri, columns, rows, widths, heights):
    def draw(x, y):
        parts = []
        source_y, target_y = 0, y
        for (row_size, _), height in zip(rows, heights):
            source_x, target_x = 0, x
            for (column_size, _), width in zip(columns, widths):
                parts.append(f'<svg x="{target_x}" y="{target_y}" width="{width}" height="{height}" '
                             f'viewBox="{source_x} {source_y} {column_size} {row_size}" preserveAspectRatio="none">'
                             f'<image width="{sum(c for c, _ in columns)}" height="{sum(r for r, _ in rows)}" '
                             f'href="{uri}" image-rendering="optimizeSpeed"/></svg>')
                source_x += column_size
                target_x += width
            source_y += row_size
            target_y += height
        return "".join(parts)
    return draw


def main():
    resources = sys.argv[1] if len(sys.argv) > 1 else "build/bin/Resources"
    output = sys.argv[2] if len(sys.argv) > 2 else "build/contact-sheet.png"
    if not os.path.isdir(resources):
        sys.exit(f"contact-sheet: no folder {resources} (build first)")
    sheet = Sheet()
    images = sorted(os.path.relpath(os.path.join(folder, name), resources)
                    for folder, _, names in os.walk(resources) for name in names if name.endswith(".png"))
    if not images:
        sys.exit(f"contact-sheet: no images in {resources}")
    for relative in images:
        path = os.path.join(resources, relative)
        width, height = png_size(path)
        sheet.add(f"{relative} {width}x{height}", width, height, plain_image(data_uri(path), width, height))
    for name, path, columns, rows in read_templates(resources):
        widths = stretched_sizes(columns, STRETCH_EXTRA) if any(r for _, r in columns) else [s for s, _ in columns]
        heights = stretched_sizes(rows, STRETCH_EXTRA) if any(r for _, r in rows) else [s for s, _ in rows]
        sheet.add(f"<{name}>({sum(widths)},{sum(heights)})", sum(widths), sum(heights),
                  stretched_image(data_uri(path), columns, rows, widths, heights))
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as source:
        source.write(sheet.svg())
    try:
        subprocess.run(["rsvg-convert", "--unlimited", "-o", output, source.name], check=True)
    except FileNotFoundError:
        sys.exit("contact-sheet: rsvg-convert (Debian package librsvg2-bin) is needed")
    finally:
        os.unlink(source.name)
    print(f"contact sheet: {output} ({len(images)} images)")


if __name__ == "__main__":
    main()
