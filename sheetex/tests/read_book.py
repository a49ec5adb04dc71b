#!/usr/bin/env python3
"""Prints what xlrd reads of a workbook, one fact a line, for the page
export tests:
  sheet <name>
  merge <first row> <last row> <first col> <last col>
  cell <row> <col> <text|number> <value>
  format <row> <col> <number format>   (number cells)
  font <row> <col> <weight> <bold>
  border <row> <col> <top> <left> <right> <bottom>
  break <row>
  colwidth <col> <width>
"""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sh in book.sheets():
    print("sheet", sh.name)
    for rlo, rhi, clo, chi in sh.merged_cells:
        print("merge", rlo, rhi - 1, clo, chi - 1)
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[sh.cell_xf_index(r, c)]
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                print("cell", r, c, "number", repr(cell.value))
                print("format", r, c, book.format_map[xf.format_key].format_str)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                print("cell", r, c, "text", cell.value)
            else:
                continue
            font = book.font_list[xf.font_index]
            print("font", r, c, font.weight, font.bold)
            b = xf.border
            print("border", r, c, b.top_line_style, b.left_line_style, b.right_line_style, b.bottom_line_style)
    for r, _, _ in sh.horizontal_page_breaks:
        print("break", r)
    for c, info in sorted(sh.colinfo_map.items()):
        print("colwidth", c, info.width)
