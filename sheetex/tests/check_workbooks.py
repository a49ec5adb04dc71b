#!/usr/bin/env python3
"""Reads the workbooks written by sheetex_tests with xlrd, an independent
reader, and checks their cells, formats and merges.

usage: check_workbooks.py <sheetex_tests> <output folder>
"""
import os
import re
import shutil
import subprocess
import sys

try:
    import xlrd
except ImportError:
    # The Debian package lives in the system interpreter; an interpreter of
    # its own (pyenv, venv) found first on PATH does not see it.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("python3-xlrd is not installed (scripts/setup installs it)")
    sys.exit(1)

failures = []

# The statement of XlrdFixtures.StatementWithFormulas: each formula and its
# value worked out by hand from the ledger (debits 1000.5, 0, 1234.56;
# credits 0, 2345.67, -10.25) and the stock sheet (12 at 3.5).
STATEMENT = [
    ("SUM(明细账!B2:B4)", 2235.06),
    ("SUM('明细账'!C2:C4)", 2335.42),
    ("SUM(明细账!B2:B4)-SUM(明细账!C2:C4)", -100.36),
    ("stock!A1*Stock!B1", 42),
    ("1* -2", -2),
    ("100 - -2.5", 102.5),
    ("ROUND(明细账!C3/3;2)", 781.89),
    ('IF(明细账!C4<0;"红字";"蓝字")', "红字"),
    ('"合计："&明细账!B2', "合计：1000.5"),
    ("'明细账'!$B$2+明细账!B4", 2235.06),
    ("-明细账!B2^2", 1001000.25),
    ("2+3*4^2", 50),
    ("(2+3)*4", 20),
    ("明细账!B2*10%", 100.05),
    ("MAX(明细账!B2:B4;Stock!A1)-MIN(明细账!C2:C4)", 1244.81),
    ("AVERAGE(明细账!B2:B4)", 745.02),
    ("10-4-3", 3),
    ("-(-3)", 3),
    ('LEN("试算平衡")', 4),
    ("--明细账!B2+1", 1001.5),
    ("IF(明细账!C4>0;1;)+5", 5),
    ("明细账!B2>= -1", 1),     # TRUE, in the general format
]


def check(cond, what):
    if not cond:
        failures.append(what)


def main():
    tests, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    env = dict(os.environ, SHEETEX_XLRD_OUT=out)
    r = subprocess.run([tests, "--gtest_filter=XlrdFixtures.*:ExportFixtures.*:"
                               "PageExport.NumbersKeepThePageFormatAndFontsTheirWeight"], env=env)
    if r.returncode != 0:
        print("fixture tests failed")
        return 1

    # basic.xls
    b = xlrd.open_workbook(os.path.join(out, "basic.xls"), formatting_info=True)
    check(b.user_name == "收支报表", "title in WRITEACCESS: %r" % b.user_name)
    check(b.sheet_names()[0] == "数据", "sheet name %r" % b.sheet_names())
    s = b.sheet_by_index(0)
    check(s.cell_value(0, 0) == "名称", "A1 %r" % s.cell_value(0, 0))
    check(s.cell_type(0, 1) == xlrd.XL_CELL_NUMBER and s.cell_value(0, 1) == 12.5, "B1")
    check(s.cell_value(0, 2) == -3, "C1")
    check(s.cell_value(1, 0) == "a\nb", "A2 %r" % s.cell_value(1, 0))
    check(s.cell_value(1, 1) == "合并", "B2")
    check(s.cell_value(3, 0) == "007", "A4 keeps text 007")
    check(sorted(s.merged_cells) == [(1, 3, 1, 4)], "merges %r" % s.merged_cells)
    xf_a1 = b.xf_list[s.cell_xf_index(0, 0)]
    font = b.font_list[xf_a1.font_index]
    check(font.weight == 700 and font.bold == 1 and font.colour_index == 10 and font.name == "宋体", "A1 font")
    xf_b1 = b.xf_list[s.cell_xf_index(0, 1)]
    check(b.format_map[xf_b1.format_key].format_str == "0.00", "B1 format")
    font = b.font_list[xf_b1.font_index]
    check(font.weight == 400 and font.bold == 0, "B1 font of normal weight: %d" % font.weight)
    xf_c1 = b.xf_list[s.cell_xf_index(0, 2)]
    br = xf_c1.border
    check((br.left_line_style, br.right_line_style, br.top_line_style, br.bottom_line_style) == (1, 1, 1, 1),
          "C1 borders")
    xf_a2 = b.xf_list[s.cell_xf_index(1, 0)]
    check(xf_a2.background.fill_pattern == 1 and xf_a2.background.pattern_colour_index == 13, "A2 fill")
    check(xf_a2.alignment.hor_align == 2 and xf_a2.alignment.text_wrapped == 1, "A2 alignment")
    check(s.colinfo_map[0].width == 5000, "column width")
    check(s.rowinfo_map[3].height == 600, "row height")
    s2 = b.sheet_by_index(1)
    check([s2.cell_value(i, 0) for i in range(9)] == ["第%d行" % i for i in range(9)], "sheet 2 texts")
    check(s2.cell_value(0, 1) == "汉" * 5000, "long text over CONTINUE")
    check(s2.cell_type(0, 2) == xlrd.XL_CELL_NUMBER, "formula cell")

    # tiny.xls: a stream under 4096 bytes lives in the mini stream
    b = xlrd.open_workbook(os.path.join(out, "tiny.xls"))
    check(b.sheet_by_index(0).cell_value(0, 0) == "小", "tiny.xls A1")
    check(b.user_name == "wawReport", "default title %r" % b.user_name)

    # strings.xls
    b = xlrd.open_workbook(os.path.join(out, "strings.xls"))
    s = b.sheet_by_index(0)
    check(s.nrows == 40000 and s.ncols == 3, "strings size")
    for r in (0, 1, 8191, 12345, 39999):
        check(s.cell_value(r, 0) == "行%d" % r, "strings row %d" % r)
        check(s.cell_value(r, 1) == "x" * (r % 50) + "|", "strings col 1 row %d" % r)
        check(s.cell_value(r, 2) == r * 0.5, "strings col 2 row %d" % r)

    # texts.xls: texts in the cell and in the string table, in both forms
    b = xlrd.open_workbook(os.path.join(out, "texts.xls"))
    s = b.sheet_by_index(0)
    once = ["abc", "café ©", "商品", "商品A1", "😀x", "y" * 100]
    shared = ["甲", "ok", "z" * 101, "x" * 9000 + "é", "汉" * 5000]
    check([s.cell_value(r, 0) for r in range(len(once))] == once, "texts in their cells")
    for c in (1, 2):
        check([s.cell_value(r, c) for r in range(len(shared))] == shared, "shared texts column %d" % c)

    # full.xls
    b = xlrd.open_workbook(os.path.join(out, "full.xls"))
    s = b.sheet_by_index(0)
    check(s.nrows == 65536 and s.ncols == 7, "full size %d x %d" % (s.nrows, s.ncols))
    for r in (0, 31, 32, 40000, 65535):
        check(s.row_values(r) == [r * 10 + c + 0.001 for c in range(7)], "full row %d" % r)

    # formulas.xls: the formulas are there for a spreadsheet program to
    # compute (below); xlrd reads the sheets around them.
    b = xlrd.open_workbook(os.path.join(out, "formulas.xls"))
    check(b.sheet_names() == ["明细账", "Stock", "试算平衡表"], "formula sheets %r" % b.sheet_names())
    s = b.sheet_by_index(2)
    check(s.nrows == len(STATEMENT) and all(s.cell_value(r, 0) == STATEMENT[r][0] for r in range(s.nrows)),
          "formula texts beside the formulas")

    # pages.xls: a spreadsheet keeps at most 1,026 page breaks on a sheet,
    # and readers refuse a sheet whose breaks overflow their record.
    try:
        b = xlrd.open_workbook(os.path.join(out, "pages.xls"), formatting_info=True)
        s = b.sheet_by_index(0)
        check(s.nrows == 44000 and s.cell_value(43999, 0) == 1100, "pages.xls rows")
        rows = [r for r, _, _ in s.horizontal_page_breaks]
        check(rows == [40 * (p + 1) for p in range(1026)], "pages.xls breaks %r" % rows[-3:])
    except Exception as e:
        check(False, "xlrd reads a sheet of 1,100 pages: %r" % e)

    sys.dont_write_bytecode = True    # keep the source folder clean
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import check_exports
    check_exports.run(out, check)

    # One more independent reader where it is installed.
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if office:
        conv = os.path.join(out, "lo")
        # A profile of its own: with the user's, a LibreOffice already running
        # (another check, the user's own) takes the conversion over or
        # refuses it.
        profile = "file://" + os.path.abspath(os.path.join(out, "lo-profile"))
        office = [office, "-env:UserInstallation=" + profile]
        subprocess.run(office + ["--headless", "--convert-to", "csv", "--outdir", conv,
                        os.path.join(out, "basic.xls")], capture_output=True, timeout=120)
        csv = os.path.join(conv, "basic.csv")
        check(os.path.exists(csv), "LibreOffice converted basic.xls")
        subprocess.run(office + ["--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                        "--outdir", conv, os.path.join(out, "texts.xls")], capture_output=True, timeout=120)
        csv = os.path.join(conv, "texts.csv")
        if os.path.exists(csv):
            import csv as csvmod
            with open(csv, encoding="utf-8", newline="") as f:
                rows = list(csvmod.reader(f))
            got = [row[0] for row in rows[:len(once)]]
            check(got == once, "LibreOffice reads the texts in their cells: %r" % got[:3])
            for c in (1, 2):
                check([row[c] for row in rows[:len(shared)]] == shared, "LibreOffice reads shared texts column %d" % c)
        else:
            check(False, "LibreOffice converted texts.xls")
        # A page export shows its numbers as the page did, bold where bold.
        subprocess.run(office + ["--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                        "--outdir", conv, os.path.join(out, "page_formats.xls")], capture_output=True, timeout=120)
        csv = os.path.join(conv, "page_formats.csv")
        if os.path.exists(csv):
            import csv as csvmod
            with open(csv, encoding="utf-8", newline="") as f:
                rows = list(csvmod.reader(f))
            check(rows[2][1:4] == ["25.00", "37.50", "1,234.50"], "LibreOffice shows the page's decimals: %r" % rows[2])
            check(rows[3][1:4] == ["-3", "￥1,234,567.00", "0.125"], "LibreOffice shows the currency: %r" % rows[3])
        else:
            check(False, "LibreOffice converted page_formats.xls")
        # The data-set export as a reader sees it printed: long numbers whole.
        subprocess.run(office + ["--headless", "--convert-to", "pdf", "--outdir", conv,
                        os.path.join(out, "waw.xls")], capture_output=True, timeout=120)
        pdf = os.path.join(conv, "waw.pdf")
        if os.path.exists(pdf) and shutil.which("pdftotext"):
            shown = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
            check(all(n in shown.split() for n in ("6901234567890", "-12345678901.25", "123456789012")) and
                  "E+" not in shown, "LibreOffice shows the long numbers whole: %r" % shown.splitlines()[-2:])
        elif not os.path.exists(pdf):
            check(False, "LibreOffice converted waw.xls to pdf")
        subprocess.run(office + ["--headless", "--convert-to", "fods", "--outdir", conv,
                        os.path.join(out, "page_formats.xls")], capture_output=True, timeout=120)
        fods = os.path.join(conv, "page_formats.fods")
        if os.path.exists(fods):
            with open(fods, encoding="utf-8") as f:
                doc = f.read()
            weights = set(re.findall(r'fo:font-weight="([a-z0-9]+)"', doc))
            check(weights <= {"bold", "normal"} and "bold" in weights,
                  "LibreOffice reads bold and normal weights only: %r" % weights)
        else:
            check(False, "LibreOffice converted page_formats.xls to fods")
        # The statement's formulas as a spreadsheet program computes them.
        subprocess.run(office + ["--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,false,false,false,3",
                        "--outdir", conv, os.path.join(out, "formulas.xls")], capture_output=True, timeout=120)
        csv = os.path.join(conv, "formulas-试算平衡表.csv")
        if os.path.exists(csv):
            import csv as csvmod
            with open(csv, encoding="utf-8", newline="") as f:
                rows = list(csvmod.reader(f))
            for r, (formula, want) in enumerate(STATEMENT):
                got = rows[r][1] if r < len(rows) and len(rows[r]) > 1 else None
                if isinstance(want, str):
                    ok = got == want
                else:
                    try:
                        ok = abs(float(got) - want) < 1e-9
                    except (TypeError, ValueError):
                        ok = False
                check(ok, "LibreOffice computes %s as %r, not %r" % (formula, want, got))
        else:
            check(False, "LibreOffice converted formulas.xls")
    else:
        print("LibreOffice not installed: conversion check skipped")

    for f in failures:
        print("FAIL:", f)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


sys.exit(main())
