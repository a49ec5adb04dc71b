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

#ifdef __cplusplus
struct TDataPacket;
extern "C" {
#else
typedef struct TDataPacket TDataPacket;
#endif

int RunPrint(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName);
/* mode 0 previews; any mode whose low byte is not 0 prints through the
 * print dialog. */
int Run_PriveFrm(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName,
                 int mode);
/* Takes the packets and releases them; nothing else. */
int Run_DesignFrmGrd(void* appHandle, const struct TDataPacket* header, const struct TDataPacket* body, const char* reportName);

#ifdef __cplusplus
}
#endif
