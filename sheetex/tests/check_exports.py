"""Checks of the export workbooks; called by check_workbooks.py."""
import os

import xlrd


def run(out, check):
    b = xlrd.open_workbook(os.path.join(out, "waw.xls"), formatting_info=True)
    s = b.sheet_by_index(0)
    check(b.sheet_names() == ["导出数据"], "waw sheet name %r" % b.sheet_names())
    check([s.cell_value(r, 0) for r in range(3)] == ["标题:销售明细", "日期:2024-03-01", "制表:张三"], "waw header")
    check(s.row_values(3) == ["编号", "金额", "名称"], "waw titles in row 3")
    check(s.cell_type(4, 0) == xlrd.XL_CELL_TEXT and s.cell_value(4, 0) == "007", "the code 007 stays text")
    check(s.cell_value(4, 1) == 12.5, "12.5")
    check(s.cell_value(4, 2) == "abc", "abc text")
    check(s.cell_value(5, 0) == "1,234.5", "1,234.5 stays text")
    check(s.cell_value(5, 1) == " ", "empty becomes one blank")
    check(s.cell_value(5, 2) == "多行\n文本", "line break kept in a workbook cell: %r" % s.cell_value(5, 2))
    # Numbers of more digits than the general format shows (a bar code, an
    # amount in the billions with cents) keep their value and are shown with
    # every digit, in columns wide enough for them.
    check(s.row_values(6) == [6901234567890.0, -12345678901.25, 123456789012.0], "long numbers %r" % s.row_values(6))
    formats = [b.format_map[b.xf_list[s.cell_xf_index(6, c)].format_key].format_str for c in range(3)]
    check(formats == ["0", "0.00", "0"], "long numbers shown whole: %r" % formats)
    check(b.format_map[b.xf_list[s.cell_xf_index(4, 1)].format_key].format_str == "0.0", "12.5 with its one decimal")
    widths = [s.colinfo_map[c].width if c in s.colinfo_map else s.defcolwidth * 256 if s.defcolwidth else 2304
              for c in range(3)]
    check(widths[0] >= 13 * 256 and widths[1] >= 15 * 256 and widths[2] >= 12 * 256, "column widths %r" % widths)

    b = xlrd.open_workbook(os.path.join(out, "dbf.xls"))
    s = b.sheet_by_index(0)
    check(s.cell_value(0, 0) == "TITLE:销售报表" and s.cell_value(1, 0) == "DEPT:财务部", "dbf header")
    check(s.row_values(2) == ["NAME", "QTY", "CODE", "OK"], "dbf titles %r" % s.row_values(2))
    check(s.row_values(3) == ["苹果", 12.5, "007", "T"], "dbf row 1 %r" % s.row_values(3))   # a code stays text
    check(s.row_values(4) == ["香蕉", 3.0, "A", "F"], "dbf row 2 %r" % s.row_values(4))
    check(s.row_values(5)[:3] == ["ABC", -4.25, " "], "dbf row 3 %r" % s.row_values(5))
    check(s.row_values(6)[0] == "删除的行", "deleted record exported")
