// Plain values of the window layer: colours in the class library's
// 0x00BBGGRR encoding, rectangles, virtual key codes, shift states, modal
// results and the system message box's flags and answers. No Qt here, so
// business code can include it freely.
#pragma once
#include <cstdint>
#include <string>

// ---- colours -------------------------------------------------------------
// 0x00BBGGRR; a value with the top bit set is a system colour (its low byte
// is the COLOR_* index), resolved against the application palette.
using TColor = std::int32_t;

// Each part is cut to its low 8 bits, not limited to 255, so RGB(256, 0, 0) is black. Red goes in
// the lowest byte: RGB(255, 128, 0) gives 0x0080FF. The top byte stays zero, so the result can
// never be taken for a system colour.
constexpr TColor RGB(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// These three read the bytes as they stand. On a system colour they do not give its shade:
// GetRValue(clBtnFace) is 15, the index. Resolve such a colour first. The Windows headers define
// macros with these names, so they cannot be included ahead of this file.
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The top bit is the sign bit of a 32-bit TColor, so every system colour is negative and "c < 0"
// is enough to recognise one. SysColor(5) is 0x80000005.
constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor SysColor(int index) { return TColor(0x80000000u | unsigned(index)); }

// The numbers are the indices Windows assigns, so they must not be renumbered or closed up; 25 is
// absent because no system colour has that index.
constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);
constexpr TColor clHotLight = SysColor(26);
constexpr TColor clGradientActiveCaption = SysColor(27);
constexpr TColor clGradientInactiveCaption = SysColor(28);
constexpr TColor clMenuHighlight = SysColor(29);
constexpr TColor clMenuBar = SysColor(30);

// Written blue, green, red, the reverse of web notation: clRed is 0x0000FF and clBlue 0xFF0000.
// clSkyBlue, 0xF0CAA6, has red A6, green CA and blue F0. Swap the outer bytes when copying a web
// colour.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// clLtGray equals clSilver and clDkGray equals clGray, so the names cannot be told apart at run
// time and cannot both be case labels in one switch.
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// clNone and clDefault are markers, not shades. They have bits above the 24 colour bits but not
// the top one, so they are neither RGB nor system colours. Test for them first: taken apart byte
// by byte, clNone would come out white and clDefault black.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// ---- geometry ------------------------------------------------------------
struct TPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
inline TPoint Point(int x, int y) { return {x, y}; }

// Right and Bottom lie just outside the rectangle, as in GDI.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // The left and top edges are inside, the right and bottom edges are not. Rect(0, 0, 10, 10)
    // holds (9, 9) but not (10, 10), so rectangles that touch share no point, and an empty or
    // inverted one holds none.
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int l, int t, int r, int b) { return {l, t, r, b}; }
// Takes a size where Rect takes the far edges. Bounds(10, 20, 30, 40) ends at 40, 60, while
// Rect(10, 20, 30, 40) is only 20 by 20.
inline TRect Bounds(int l, int t, int w, int h) { return {l, t, l + w, t + h}; }

// ---- keyboard and mouse --------------------------------------------------
using WORD = std::uint16_t;

enum TShiftStateItem : unsigned {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
struct TShiftState {
    unsigned Bits = 0;
    TShiftState() = default;
    // Not explicit, so a single item or several joined with | convert by themselves: ssShift |
    // ssCtrl becomes a state with Bits 5.
    TShiftState(unsigned b) : Bits(b) {}
    bool Contains(TShiftStateItem s) const { return (Bits & s) != 0; }
    bool Empty() const { return Bits == 0; }
    // Adds an item and returns the state, so calls can be chained; >> removes one in the same way.
    // Adding an item twice or removing an absent one changes nothing.
    TShiftState& operator<<(TShiftStateItem s) { Bits |= s; return *this; }
    TShiftState& operator>>(TShiftStateItem s) { Bits &= ~unsigned(s); return *this; }
    friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The Windows key codes. F1 to F12 run without a gap from 0x70 to 0x7B, so the code of function
// key n is VK_F1 + n - 1. VK_MENU is the Alt key.
constexpr WORD VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
               VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B,
               VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
               VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
               VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
               VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
               VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
               VK_F11 = 0x7A, VK_F12 = 0x7B, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
               VK_DECIMAL = 0x6E;
// Letters and digits are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').

// A menu short cut: key code plus these modifier bits.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
// The key fills the low byte and the modifiers sit above it, so Ctrl+F9 is 0x4078 and
// Shift+Ctrl+Del is 0x602E. Mouse buttons in the shift state are dropped.
inline TShortCut ShortCut(WORD key, TShiftState shift)
{
    TShortCut s = TShortCut(key & 0xFF);
    if (shift.Contains(ssShift)) s |= scShift;
    if (shift.Contains(ssCtrl)) s |= scCtrl;
    if (shift.Contains(ssAlt)) s |= scAlt;
    return s;
}
// "Ctrl+U", "F9", "Shift+Ctrl+Del", "Ins", "Enter", "Esc"; 0 when unknown.
TShortCut TextToShortCut(const std::string& text);
std::string ShortCutToText(TShortCut s);

// ---- modal results -------------------------------------------------------
using TModalResult = int;
// Results 1 to 7 carry the same numbers as IDOK to IDNO, so a message box answer can serve as a
// modal result unchanged. Keep the two lists in step; 8 to 10 have no such partner.
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9,
                       mrYesToAll = 10;

// ---- the system message box ----------------------------------------------
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                   MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
                   MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
                   MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
                   MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
                   MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
                   MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
// Each group is a number in its own hex digit, not a set of bits, so mask and then compare.
// MB_ICONWARNING, 0x30, contains the bit of MB_ICONQUESTION, 0x20, and a plain bit test would mix
// them up. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124, which splits into 4, 0x20 and
// 0x100.
constexpr unsigned MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// ---- text drawing flags (GDI DrawText) -------------------------------------
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                   DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
                   DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                   DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000,
                   DT_END_ELLIPSIS = 0x8000;

// ---- cursors -------------------------------------------------------------
using TCursor = int;
// The built-in cursors are zero or negative, which leaves the positive numbers for the program's
// own, such as crHand.
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                  crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;
// The program's own "Hand" cursor resource number.
constexpr TCursor crHand = 99;

// ---- enumerations of the controls ------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// Right comes before centre here, while TTextLayout has its centre in the middle: taCenter is 2
// but tlCenter is 1. Do not cast between the two or rely on a left-to-right order.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
// ssBoth is 3, the sum of ssHorizontal and ssVertical, so either bar can be tested as a bit. These
// enums are unscoped and share the ss prefix with the shift items, so a new name must differ from
// all of those.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TPrinterOrientation { poPortrait, poLandscape };
