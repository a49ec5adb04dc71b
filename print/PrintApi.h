/* The exports of libprint.so, the report library. The client calls RunPrint
 * (the print launcher with a choice of style) and Run_PriveFrm (preview, or
 * print without a preview) for every list and bill it prints.
 *
 * Arguments: the owner window (a QWidget*, or nullptr); the header packet
 * (one record of named values) and the body packet (the rows) - nullptr or
 * a packet without columns means "no packet"; the library only reads them;
 * the report name in UTF-8, the key of its print styles.
 *
 * Results: -1 both packets missing (RunPrint); -2 empty report name; 0
 * finished, or stopped after a message already shown; 1000 + style when a
 * preview was closed; 1001 + list index when the launcher was closed.
 *
 * They run on the caller's GUI thread, show modal windows, are not
 * re-entrant, and never let an exception out: a failure is shown and
 * turned into a result. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
struct TDataPacket;
extern "C" {
#else
typedef struct TDataPacket TDataPacket;
#endif

/* A report description for DesignFrmStru: one cell of a line. Width 65536
 * stands for the whole printable width less 28 pixels; the font is 宋体 at
 * FontSize points; DisplayFormat, HorzAlign (0 left, 1 centre, 2 right) and
 * VertAlign (0 top, 1 middle, 2 bottom) as in the templates. */
typedef struct Tcell {
    const char* Text; /* UTF-8 */
    int32_t Width;
    int32_t FontSize;
    int32_t TopLine, TopLineWidth;
    int32_t LeftLine, LeftLineWidth;
    int32_t RightLine, RightLineWidth;
    int32_t BottomLine, BottomLineWidth;
    int32_t Wrap;
    int32_t DisplayFormat;
    int32_t HorzAlign;
    int32_t VertAlign;
} Tcell;

typedef struct TLineDescription {
    int32_t Height;
    int32_t CellCount;
    const Tcell* Cells;
} TLineDescription;

typedef struct TReportDescription {
    const char* ReportName; /* UTF-8 */
    int32_t TopMM, LeftMM, RightMM, BottomMM;
    int32_t Landscape; /* non-zero: landscape */
    int32_t LineCount;
    const TLineDescription* Lines;
} TReportDescription;

int RunPrint(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName);
/* mode 0 previews; any mode whose low byte is not 0 prints through the
 * print dialog. */
int Run_PriveFrm(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName,
                 int mode);
/* Takes the packets and releases them; nothing else. */
int Run_DesignFrmGrd(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName);

/* Builds a template from the description and stores it as the basic style
 * of the report named in it: -1 for a null description, -2 when the grid
 * could not be built (no lines), 0 otherwise (the store reports its own
 * failures). */
int DesignFrmStru(const TReportDescription* description);
/* The template designer on the report; mode 1 edits, any other mode only
 * views, previews and prints. -2 empty name, -3 the window or its store
 * could not be made, -4 the packets were refused, -1001 nothing was saved,
 * 1001 + the index of the style shown at closing when something was. */
int Run_DesignFrm(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName,
                  int mode);

#ifdef __cplusplus
}
#endif
