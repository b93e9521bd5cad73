"""Reads an .xlsx file with openpyxl and prints what the tests check, as JSON.

A reader outside the project: what it sees is what a spreadsheet program sees.
"""
import json
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.utils import get_column_letter


XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def cell_value(v):
    if isinstance(v, bool):
        return {"bool": v}
    if isinstance(v, (int, float)):
        return {"number": float(v)}
    return {"text": v}


def main(path):
    book = openpyxl.load_workbook(path)
    out = {"sheets": [], "active": book.index(book.active)}
    for ws in book.worksheets:
        sheet = {
            "name": ws.title,
            "cells": {},
            "bold": [],
            "borders": [],
            "fonts": {},
            "align": {},
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "orientation": ws.page_setup.orientation,
            "scale": ws.page_setup.scale,
            "hcenter": bool(ws.print_options.horizontalCentered),
            "vcenter": bool(ws.print_options.verticalCentered),
            "margins": {
                k: getattr(ws.page_margins, k)
                for k in ("left", "right", "top", "bottom", "header", "footer")
            },
            "columns": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
            "rows": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
            "rowfonts": {},
            "images": [],
        }
        for row in ws.iter_rows():
            for c in row:
                ref = c.coordinate
                if c.value is not None:
                    sheet["cells"][ref] = cell_value(c.value)
                if c.font is not None and c.font.b:
                    sheet["bold"].append(ref)
                b = c.border
                if all(getattr(b, side).style == "thin" for side in ("left", "right", "top", "bottom")):
                    sheet["borders"].append(ref)
                if c.font is not None and (c.font.name != "Calibri" or c.font.sz != 11):
                    sheet["fonts"][ref] = [c.font.name, c.font.sz]
                if c.alignment.horizontal or c.alignment.vertical:
                    sheet["align"][ref] = [c.alignment.horizontal, c.alignment.vertical]
        for k, d in ws.row_dimensions.items():
            if d.s and d.customFormat:
                f = book._fonts[book._cell_styles[d.s].fontId]
                sheet["rowfonts"][str(k)] = [f.name, f.sz]
        out["sheets"].append(sheet)
    # openpyxl reads pictures only with Pillow; the drawing parts say where they sit.
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        for i, sheet in enumerate(out["sheets"], start=1):
            rels = "xl/worksheets/_rels/sheet%d.xml.rels" % i
            if rels not in names:
                continue
            for rel in ET.fromstring(z.read(rels)):
                if not rel.get("Type", "").endswith("/drawing"):
                    continue
                target = posixpath.normpath(posixpath.join("xl/worksheets", rel.get("Target")))
                drawing = ET.fromstring(z.read(target))
                for anchor in drawing:
                    frm = anchor.find(XDR + "from")
                    ext = anchor.find(".//" + A + "ext")
                    sheet["images"].append({
                        "col": int(frm.find(XDR + "col").text),
                        "colOff": int(frm.find(XDR + "colOff").text),
                        "row": int(frm.find(XDR + "row").text),
                        "rowOff": int(frm.find(XDR + "rowOff").text),
                        "cx": int(ext.get("cx")),
                        "cy": int(ext.get("cy")),
                    })
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
