// Constants of the workbook model and of the BIFF8 format it is written in:
// the limits of an Excel 97-2003 sheet, the record numbers, the colour and
// alignment codes the export roads use.
#pragma once
#include <cstdint>

namespace wawfmt {

// Limits of a BIFF8 worksheet and record.
inline constexpr int kMaxRows = 65536;            // rows 0 .. 65535
inline constexpr int kMaxCols = 256;              // columns 0 .. 255
inline constexpr int kMaxRecordData = 8224;       // data bytes of one record
inline constexpr int kRowBlockSize = 32;          // rows per DBCELL block
inline constexpr int kSstBucketSize = 8;          // least strings per EXTSST entry
inline constexpr int kSstMaxBuckets = 128;        // most EXTSST entries
inline constexpr int kMaxCellChars = 32767;       // UTF-16 units of one cell text
inline constexpr int kMaxPageBreaks = 1026;       // manual row page breaks of one sheet
inline constexpr int kMaxRowHeight = 8192;        // twips of one row (409.6 points)

// Model limits (characters).
inline constexpr int kMaxTitleChars = 66;
inline constexpr int kMaxSheetNameChars = 31;

// Model defaults.
inline constexpr int kDefaultColWidth = 2304;     // 1/256 character: 9 characters
inline constexpr int kDefaultRowHeight = 285;     // twips

// Fill patterns the export roads produce.
inline constexpr std::uint8_t kFillNone = 0;
inline constexpr std::uint8_t kFillSolid = 17;

// Border kinds: index into TwawXLSBorders.
enum TwawXLSBorderKind : int {
    wawDiagonalDown = 0,
    wawDiagonalUp = 1,
    wawEdgeBottom = 2,
    wawEdgeLeft = 3,
    wawEdgeRight = 4,
    wawEdgeTop = 5,
};

// BIFF8 record numbers.
namespace rec {
inline constexpr std::uint16_t FORMULA = 0x0006;
inline constexpr std::uint16_t EOF_ = 0x000A;
inline constexpr std::uint16_t CALCCOUNT = 0x000C;
inline constexpr std::uint16_t CALCMODE = 0x000D;
inline constexpr std::uint16_t PRECISION = 0x000E;
inline constexpr std::uint16_t REFMODE = 0x000F;
inline constexpr std::uint16_t DELTA = 0x0010;
inline constexpr std::uint16_t ITERATION = 0x0011;
inline constexpr std::uint16_t PROTECT = 0x0012;
inline constexpr std::uint16_t PASSWORD = 0x0013;
inline constexpr std::uint16_t HEADER = 0x0014;
inline constexpr std::uint16_t FOOTER = 0x0015;
inline constexpr std::uint16_t EXTERNSHEET = 0x0017;
inline constexpr std::uint16_t WINDOWPROTECT = 0x0019;
inline constexpr std::uint16_t HORIZONTALPAGEBREAKS = 0x001B;
inline constexpr std::uint16_t SELECTION = 0x001D;
inline constexpr std::uint16_t DATEMODE = 0x0022;
inline constexpr std::uint16_t LEFTMARGIN = 0x0026;
inline constexpr std::uint16_t RIGHTMARGIN = 0x0027;
inline constexpr std::uint16_t TOPMARGIN = 0x0028;
inline constexpr std::uint16_t BOTTOMMARGIN = 0x0029;
inline constexpr std::uint16_t PRINTHEADERS = 0x002A;
inline constexpr std::uint16_t PRINTGRIDLINES = 0x002B;
inline constexpr std::uint16_t FONT = 0x0031;
inline constexpr std::uint16_t CONTINUE = 0x003C;
inline constexpr std::uint16_t WINDOW1 = 0x003D;
inline constexpr std::uint16_t BACKUP = 0x0040;
inline constexpr std::uint16_t CODEPAGE = 0x0042;
inline constexpr std::uint16_t DEFCOLWIDTH = 0x0055;
inline constexpr std::uint16_t WRITEACCESS = 0x005C;
inline constexpr std::uint16_t SAVERECALC = 0x005F;
inline constexpr std::uint16_t COLINFO = 0x007D;
inline constexpr std::uint16_t GUTS = 0x0080;
inline constexpr std::uint16_t WSBOOL = 0x0081;
inline constexpr std::uint16_t GRIDSET = 0x0082;
inline constexpr std::uint16_t HCENTER = 0x0083;
inline constexpr std::uint16_t VCENTER = 0x0084;
inline constexpr std::uint16_t BOUNDSHEET = 0x0085;
inline constexpr std::uint16_t COUNTRY = 0x008C;
inline constexpr std::uint16_t HIDEOBJ = 0x008D;
inline constexpr std::uint16_t PALETTE = 0x0092;
inline constexpr std::uint16_t FNGROUPCOUNT = 0x009C;
inline constexpr std::uint16_t SETUP = 0x00A1;
inline constexpr std::uint16_t MULRK = 0x00BD;
inline constexpr std::uint16_t MULBLANK = 0x00BE;
inline constexpr std::uint16_t MMS = 0x00C1;
inline constexpr std::uint16_t DBCELL = 0x00D7;
inline constexpr std::uint16_t BOOKBOOL = 0x00DA;
inline constexpr std::uint16_t XF = 0x00E0;
inline constexpr std::uint16_t INTERFACEHDR = 0x00E1;
inline constexpr std::uint16_t INTERFACEEND = 0x00E2;
inline constexpr std::uint16_t MERGECELLS = 0x00E5;
inline constexpr std::uint16_t SST = 0x00FC;
inline constexpr std::uint16_t LABELSST = 0x00FD;
inline constexpr std::uint16_t EXTSST = 0x00FF;
inline constexpr std::uint16_t TABID = 0x013D;
inline constexpr std::uint16_t USESELFS = 0x0160;
inline constexpr std::uint16_t DSF = 0x0161;
inline constexpr std::uint16_t SUPBOOK = 0x01AE;
inline constexpr std::uint16_t PROT4REV = 0x01AF;
inline constexpr std::uint16_t REFRESHALL = 0x01B7;
inline constexpr std::uint16_t PROT4REVPASS = 0x01BC;
inline constexpr std::uint16_t EXCEL9FILE = 0x01C0;
inline constexpr std::uint16_t DIMENSIONS = 0x0200;
inline constexpr std::uint16_t BLANK = 0x0201;
inline constexpr std::uint16_t LABEL = 0x0204;
inline constexpr std::uint16_t NUMBER = 0x0203;
inline constexpr std::uint16_t ROW = 0x0208;
inline constexpr std::uint16_t RK = 0x027E;
inline constexpr std::uint16_t INDEX = 0x020B;
inline constexpr std::uint16_t DEFAULTROWHEIGHT = 0x0225;
inline constexpr std::uint16_t WINDOW2 = 0x023E;
inline constexpr std::uint16_t STYLE = 0x0293;
inline constexpr std::uint16_t FORMAT = 0x041E;
inline constexpr std::uint16_t BOF = 0x0809;
} // namespace rec

} // namespace wawfmt
