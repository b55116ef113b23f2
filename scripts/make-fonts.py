#!/usr/bin/python3
"""Make the two embedded panel typefaces, "VORN Panel Cn" Regular and Bold.

Both are cut from TeX Gyre Heros Cn (Debian package fonts-texgyre):

  1. subset to the panel's code points with fontTools' subsetter and its
     default options (the same as running pyftsubset with --unicodes only);
  2. build a legacy 'kern' table from the GPOS pair kerning, because JUCE's
     FreeType typeface on Linux reads kerning from 'kern' only;
  3. convert the CFF outlines to TrueType quadratics (Cu2QuPen);
  4. rename the family (the GUST Font License asks a modified font to carry
     a new name) and pin units per em, weight and width class.

The output is reproducible: timestamps come from the source files, so running
the script again gives byte-identical files. --check rebuilds in memory and
compares against the committed files without writing anything.

Needs Debian's python3-fonttools (4.38); run it with /usr/bin/python3.
"""

import argparse
import io
import os
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

SOURCE_DIR = "/usr/share/texmf/fonts/opentype/public/tex-gyre"
FAMILY = "VORN Panel Cn"
POSTSCRIPT_FAMILY = "VORNPanelCn"
VENDOR = "VORN"

STYLES = [
    # style, source file, OS/2 weight class
    ("Regular", "texgyreheroscn-regular.otf", 400),
    ("Bold", "texgyreheroscn-bold.otf", 700),
]

WIDTH_CLASS = 3  # condensed
UNITS_PER_EM = 1000
EXPECTED_GLYPHS = 210

# Everything the panel draws: printable ASCII, Latin-1, dashes, curly quotes,
# bullet, ellipsis, right arrow and the true minus.
CODE_POINTS = sorted(
    set(range(0x20, 0x7F))
    | set(range(0xA0, 0x100))
    | {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2192, 0x2212}
)

# Quadratic approximation tolerance in font units (1/1000 em).
MAX_ERR = 1.0

EXPECTED_TABLES = {"GPOS", "GSUB", "OS/2", "cmap", "glyf", "head", "hhea", "hmtx",
                   "kern", "loca", "maxp", "name", "post"}


def subset_font(path):
    options = subset.Options()  # pyftsubset's defaults
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CODE_POINTS)
    subsetter.subset(font)
    return font


def kern_lookups(gpos):
    indices = []
    for record in gpos.FeatureList.FeatureRecord:
        if record.FeatureTag == "kern":
            for i in record.Feature.LookupListIndex:
                if i not in indices:
                    indices.append(i)
    return [gpos.LookupList.Lookup[i] for i in sorted(indices)]


def pair_subtables(lookup):
    for st in lookup.SubTable:
        if lookup.LookupType == 9:  # extension
            if st.ExtensionLookupType != 2:
                continue
            st = st.ExtSubTable
        elif lookup.LookupType != 2:
            continue
        yield st


def x_advance(value_record):
    if value_record is None:
        return 0
    return getattr(value_record, "XAdvance", 0) or 0


def gpos_pair_kerning(font):
    """Horizontal pair adjustments of the 'kern' feature, as {(left, right): units}.

    Follows OpenType's lookup rules: within one lookup the first subtable that
    covers a pair decides it (a class subtable covers every pair whose first
    glyph is in its coverage); the lookups of the feature add up."""
    if "GPOS" not in font:
        return {}
    glyphs = font.getGlyphOrder()
    total = {}
    for lookup in kern_lookups(font["GPOS"].table):
        decided = set()
        for st in pair_subtables(lookup):
            if getattr(st, "ValueFormat2", 0):
                raise SystemExit("pair kerning that moves the second glyph cannot become a 'kern' pair")
            covered = st.Coverage.glyphs
            if st.Format == 1:
                for left, pair_set in zip(covered, st.PairSet):
                    for record in pair_set.PairValueRecord:
                        key = (left, record.SecondGlyph)
                        if key in decided:
                            continue
                        decided.add(key)
                        total[key] = total.get(key, 0) + x_advance(record.Value1)
            elif st.Format == 2:
                class1 = st.ClassDef1.classDefs
                class2 = st.ClassDef2.classDefs
                for left in covered:
                    row = st.Class1Record[class1.get(left, 0)]
                    for right in glyphs:
                        key = (left, right)
                        if key in decided:
                            continue
                        decided.add(key)
                        value = x_advance(row.Class2Record[class2.get(right, 0)].Value1)
                        total[key] = total.get(key, 0) + value
    return {k: v for k, v in total.items() if v != 0}


def make_kern_table(pairs):
    kern = newTable("kern")
    kern.version = 0
    sub = KernTable_format_0()
    sub.version = 0
    sub.format = 0
    sub.coverage = 1  # horizontal kerning values
    sub.tupleIndex = None
    sub.kernTable = dict(pairs)
    # A format 0 subtable's length field is 16 bits.
    if 14 + 6 * len(pairs) > 0xFFFF:
        raise SystemExit("too many kerning pairs for one 'kern' subtable: %d" % len(pairs))
    kern.kernTables = [sub]
    return kern


def cff_to_glyf(font):
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    quadratic = {}
    for name in glyph_order:
        tt_pen = TTGlyphPen(glyph_set)
        # PostScript outlines wind the other way round from TrueType's.
        glyph_set[name].draw(Cu2QuPen(tt_pen, MAX_ERR, reverse_direction=True))
        quadratic[name] = tt_pen.glyph()

    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = quadratic
    del font["CFF "]
    # New outlines need their bounds, and head/hhea must follow them on save.
    font.recalcBBoxes = True
    glyf.compile(font)

    hmtx = font["hmtx"]
    for name, glyph in glyf.glyphs.items():
        if hasattr(glyph, "xMin"):
            hmtx[name] = (hmtx[name][0], glyph.xMin)

    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    maxp.maxTwilightPoints = 0
    maxp.maxStorage = 0
    maxp.maxFunctionDefs = 0
    maxp.maxInstructionDefs = 0
    maxp.maxStackElements = 0
    maxp.maxSizeOfInstructions = 0
    maxp.maxComponentElements = 0
    maxp.compile(font)

    post = font["post"]
    post.formatType = 3.0  # no glyph names; nothing here looks glyphs up by name
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font.sfntVersion = "\x00\x01\x00\x00"


def rename(font, style, copyright_text):
    ps_name = "%s-%s" % (POSTSCRIPT_FAMILY, style)
    version = "%.3f" % font["head"].fontRevision
    names = {
        0: copyright_text + " Modified by VORN Audio (subset, TrueType outlines, renamed).",
        1: FAMILY,
        2: style,
        3: "%s;%s;%s" % (version, VENDOR, ps_name),
        4: "%s %s" % (FAMILY, style),
        5: "Version %s; subset of TeX Gyre Heros Cn" % version,
        6: ps_name,
    }
    table = font["name"]
    table.names = []
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
    font["OS/2"].achVendID = VENDOR


def set_class(font, style, weight):
    os2 = font["OS/2"]
    head = font["head"]
    bold = style == "Bold"
    os2.usWeightClass = weight
    os2.usWidthClass = WIDTH_CLASS
    # fsSelection: bit 0 italic, bit 5 bold, bit 6 regular.
    os2.fsSelection = (os2.fsSelection & ~((1 << 0) | (1 << 5) | (1 << 6))) | (1 << 5 if bold else 1 << 6)
    head.macStyle = (head.macStyle & ~0b11) | (1 if bold else 0)
    if head.unitsPerEm != UNITS_PER_EM:
        raise SystemExit("unexpected units per em %d" % head.unitsPerEm)


def build(source_path, style, weight):
    source = TTFont(source_path)
    copyright_text = source["name"].getDebugName(0)
    created, modified = source["head"].created, source["head"].modified

    font = subset_font(source_path)
    pairs = gpos_pair_kerning(font)
    cff_to_glyf(font)
    font["kern"] = make_kern_table(pairs)
    rename(font, style, copyright_text)
    set_class(font, style, weight)
    font["head"].created = created
    font["head"].modified = modified

    out = io.BytesIO()
    font.recalcTimestamp = False
    font.save(out, reorderTables=True)
    data = out.getvalue()
    verify(data, style, weight)
    return data, len(pairs)


def verify(data, style, weight):
    font = TTFont(io.BytesIO(data))
    problems = []
    if font.sfntVersion != "\x00\x01\x00\x00":
        problems.append("not a TrueType file")
    if set(font.keys()) - {"GlyphOrder"} != EXPECTED_TABLES:
        problems.append("tables %s" % sorted(font.keys()))
    if len(font.getGlyphOrder()) != EXPECTED_GLYPHS:
        problems.append("%d glyphs" % len(font.getGlyphOrder()))
    cmap = font["cmap"].getcmap(3, 1)
    if cmap is None or cmap.format != 4 or sorted(cmap.cmap) != CODE_POINTS:
        problems.append("character map does not cover exactly the panel's code points")
    if font["name"].getDebugName(1) != FAMILY or font["name"].getDebugName(2) != style:
        problems.append("names")
    if font["head"].unitsPerEm != UNITS_PER_EM:
        problems.append("units per em")
    if font["OS/2"].usWeightClass != weight or font["OS/2"].usWidthClass != WIDTH_CLASS:
        problems.append("weight or width class")
    if not font["kern"].kernTables[0].kernTable:
        problems.append("no kerning pairs")
    if problems:
        raise SystemExit("%s: %s" % (style, "; ".join(problems)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source-dir", default=SOURCE_DIR)
    parser.add_argument("--out-dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources"))
    parser.add_argument("--check", action="store_true", help="compare with the files in --out-dir instead of writing")
    args = parser.parse_args()

    stale = False
    for style, file_name, weight in STYLES:
        data, num_pairs = build(os.path.join(args.source_dir, file_name), style, weight)
        out_path = os.path.normpath(os.path.join(args.out_dir, "%s-%s.ttf" % (POSTSCRIPT_FAMILY, style)))
        if args.check:
            with open(out_path, "rb") as f:
                same = f.read() == data
            stale |= not same
            print("%s: %s" % (out_path, "up to date" if same else "DIFFERS"))
        else:
            with open(out_path, "wb") as f:
                f.write(data)
            print("%s: %d bytes, %d glyphs, %d kerning pairs" % (out_path, len(data), EXPECTED_GLYPHS, num_pairs))
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
