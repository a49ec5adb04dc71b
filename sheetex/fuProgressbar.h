// TfmProgressBar: the small always-on-top window the exports show while
// they work: a caption, a row of 1 to 5 dots and a bar that keeps moving on
// a 500 ms timer. One window at a time, held library-wide. Without a GUI
// application (a test, a server) nothing is shown.
#pragma once

namespace sheetex {

// One tick of the timer: the bar goes back to 1 once it has passed its
// maximum - 1, then steps by `step`; the dots grow from 1 to 5 and start
// again at 1.
struct TProgressTick {
    int position;
    int dots;
};
TProgressTick NextProgressTick(TProgressTick now, int max, int step = 10);

// Creates the window (bar maximum `max`, position 20) and shows it without
// waiting. A second call without CloseProgress leaves the first window.
void ShowProgress(int max);
// Frees the window when one exists.
void CloseProgress();
// Whether a progress window is open (for the tests).
bool ProgressShown();

} // namespace sheetex
