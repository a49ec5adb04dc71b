// TVibGrids: the older grid on the aligned string grid, kept for the login
// wizard's account-set list. It adds its own handling of the Left and Right
// keys (scrolling column by column within the grid's width) and a row
// deletion that keeps the per-row attributes with their rows.
#pragma once
#include "KarstAligrid.h"

class TVibGrids : public TStringKarstGrid {
public:
    explicit TVibGrids(TComponent* AOwner);
    int GetSteps() const { return steps_; }
    // Held within 5 to 100; the grid itself never reads it.
    void SetSteps(const int& v);
    TProperty<&TVibGrids::GetSteps, &TVibGrids::SetSteps> Steps{this};

    // Closes the editor, moves the row past the last one (the rows below
    // move up with their attributes), empties it and drops it.
    void DeleteRow(int ARow) override;
    // The first column, counting from the left column, whose left edge
    // lies beyond the grid's width; ColCount when every column starts
    // within it.
    int FirstColumnBeyondBorder() const;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void keyRight();
    void keyLeft();
    int steps_ = 5;
};
