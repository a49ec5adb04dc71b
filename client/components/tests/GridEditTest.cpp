// Editing in the aligned grid: the order of the editing events, Esc and
// Enter, moving on after an edit, Tab and the direction table, the
// horizontal keys of row-select grids and the numeric keystroke filter.
#include "KarstAligrid.h"
#include "UiTesting.h"
#include "uGridComm.h"
#include <QApplication>
#include <QMenuBar>
#include <memory>

using namespace karst::uitest;
using karst::components::Internal::NumericKeyPasses;

namespace {

// A grid whose data columns take numbers with two decimals.
class TNumberGrid : public TStringKarstGrid {
public:
    using TStringKarstGrid::TStringKarstGrid;
    // Chooses between this rule and that of the base class. SetUp turns it off because other tests
    // type letters; NumericColumnFiltersTypedKeys turns it on again.
    bool Numeric = true;
    void GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals) override
    {
        if (!Numeric) return TStringKarstGrid::GetInputRule(AllowedChars, IsNumber, Decimals);
        AllowedChars = "01234567890.";
        IsNumber = true;
        Decimals = 2;
    }
};

// Puts a 4 x 4 grid on a shown form. The three edit handlers write to one log, as in "before 1,1"
// with the column first, so a test can compare the order across kinds of event as well as the
// cells concerned.
class GridEditTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        beeps = 0;
        // The hook lives outside the fixture and this lambda keeps the fixture's address, so
        // TearDown has to replace it before the fixture is destroyed.
        karst::components::Internal::Beep = [this] { ++beeps; };
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 480);
        grid = new TNumberGrid(form.get());
        grid->SetBounds(0, 0, 420, 220);
        grid->ColCount = 4;
        grid->RowCount = 4;
        grid->Numeric = false;
        grid->OnBeforeEdit = [this](TObject*, int c, int r) { log.push_back("before " + at(c, r)); };
        grid->OnAfterEdit = [this](TObject*, int c, int r) { log.push_back("after " + at(c, r)); };
        grid->OnCancelEdit = [this](TObject*, int c, int r) { log.push_back("cancel " + at(c, r)); };
        form->Show();
        // Events left over from showing the form are handled here and not in the middle of a test.
        ProcessEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the log and the counter that its handlers write to still
        // exist.
        form->Hide();
        form.reset();
        karst::components::Internal::Beep = [] {};
        UiTest::TearDown();
    }
    static std::string at(int c, int r) { return std::to_string(c) + "," + std::to_string(r); }
    // Replaces the whole option set. Without goAlwaysShowEditor a test has to open the editor
    // itself, by F2, by typing or by BeginEdit.
    void editing(bool alwaysShow)
    {
        TGridOptions o{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing};
        if (alwaysShow) o << goAlwaysShowEditor;
        grid->Options = o;
    }
    TInplaceEdit* editor() const { return grid->InplaceEditor(); }
    std::unique_ptr<TForm> form;
    TNumberGrid* grid = nullptr;
    std::vector<std::string> log;
    int beeps = 0;
};

// Tells sent events from posted ones by looking at the log twice, right after the key and again
// after ProcessEvents. An OnAfterEdit handler must therefore expect that OnBeforeEdit of the next
// cell has already run when an arrow key leaves the cell.
TEST_F(GridEditTest, BeforeEditOfTheNewCellComesBeforeAfterEditOfTheOld)
{
    editing(true);
    ProcessEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->ClassName(), "TNewInplaceEdit");
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1"}));
    TypeText(editor(), "12");
    // The typed text is in the cell while the edit is still open.
    EXPECT_EQ(grid->GetCells(1, 1), "12");
    // The whole text is selected after the move, so Right leaves the cell.
    editor()->SelectAll();
    PressKey(editor(), VK_RIGHT);
    EXPECT_EQ(grid->GetCol(), 2);
    // The begin of the new cell is sent, the end of the old one posted.
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "before 2,1"}));
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "before 2,1", "after 1,1"}));
    grid->Row = 2;
    ProcessEvents();
    EXPECT_EQ(log.back(), "after 2,1");
    // Entries of the first move are still in the log, so only its end is looked at.
    EXPECT_EQ(log[log.size() - 2], "before 2,2");
}

TEST_F(GridEditTest, EnterEndsTheEditAndEscPutsTheOldTextBack)
{
    editing(false);
    // Has to be set before F2, because the text the cell holds when the edit begins is what Esc
    // brings back.
    grid->Cells(1, 1) = "abc";
    PressKey(grid, VK_F2);
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1"}));
    EXPECT_TRUE(grid->Editing());
    TypeText(editor(), "9");   // replaces the selected text
    EXPECT_EQ(grid->GetCells(1, 1), "9");
    PressKey(editor(), VK_ESCAPE);
    EXPECT_EQ(grid->GetCells(1, 1), "abc");
    EXPECT_FALSE(editor()->isVisible());
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "cancel 1,1"}));
    EXPECT_FALSE(grid->Editing());

    // The editor still belongs to cell 1,1, so leaving it ends that edit
    // once more; Enter on another cell then ends with OnAfterEdit.
    log.clear();
    grid->Col = 2;
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"after 1,1"}));
    log.clear();
    PressKey(grid, VK_F2);
    TypeText(editor(), "x");
    PressKey(editor(), VK_RETURN);
    EXPECT_FALSE(editor()->isVisible());
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"before 2,1", "after 2,1"}));
    EXPECT_EQ(grid->GetCells(2, 1), "x");
}

TEST_F(GridEditTest, TypingOnTheGridOpensTheEditorWithTheCharacter)
{
    editing(false);
    // Collects the characters that reach the grid's own OnKeyPress. The handler refers to this
    // local, so no key may be sent to the grid after the test body ends.
    std::u32string seen;
    grid->OnKeyPress = [&](TObject*, char32_t& k) { seen += k; };
    TypeText(grid, "7");
    ProcessEvents();
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_EQ(grid->GetCells(1, 1), "7");
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1"}));
    // A cell that may not be edited: no editor, the grid's key press sees it.
    PressKey(editor(), VK_RETURN);
    ProcessEvents();
    grid->SetEditCell(2, 1, false);
    grid->Col = 2;
    // Leaving 1,1 can log events of its own. They are processed and cleared first, so that the
    // empty log below speaks for the typed 5 alone.
    ProcessEvents();
    log.clear();
    TypeText(grid, "5");
    ProcessEvents();
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(grid->GetCells(2, 1), "");
    EXPECT_TRUE(log.empty());
    EXPECT_NE(seen.find(U'5'), std::u32string::npos);
}

TEST_F(GridEditTest, AutoEditNextCellMovesOnAfterEnter)
{
    editing(false);
    grid->AutoEditNextCell = true;
    grid->SetEditCell(2, 1, false);
    PressKey(grid, VK_F2);
    TypeText(editor(), "1");
    PressKey(editor(), VK_RETURN);
    ProcessEvents();
    // Column 2 may not be edited, so the edit goes on in column 3.
    EXPECT_EQ(grid->GetCol(), 3);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_TRUE(grid->Editing());
    // The order is the reverse of that for an arrow key: Enter first ends the edit of 1,1, and the
    // move to 3,1 then begins the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "after 1,1", "before 3,1"}));
    // Past the last cell a new row is added.
    grid->Row = 3;
    ProcessEvents();
    PressKey(grid, VK_F2);
    PressKey(editor(), VK_RETURN);
    ProcessEvents();
    EXPECT_EQ(grid->GetRowCount(), 5);
    EXPECT_EQ(grid->GetRow(), 4);
    EXPECT_EQ(grid->GetCol(), 1);
}

TEST_F(GridEditTest, EndEditWithAndWithoutCancel)
{
    editing(false);
    grid->Cells(1, 1) = "old";
    PressKey(grid, VK_F2);
    TypeText(editor(), "new");
    grid->EndEdit(false);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(grid->GetCells(1, 1), "new");
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "after 1,1"}));   // at once
    // The second half starts on a fresh cell; whatever the move logs is dropped before BeginEdit.
    grid->Row = 2;
    ProcessEvents();
    log.clear();
    grid->Cells(1, 2) = "keep";
    grid->BeginEdit();
    TypeText(editor(), "zz");
    grid->EndEdit(true);
    ProcessEvents();
    EXPECT_EQ(grid->GetCells(1, 2), "keep");
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,2", "cancel 1,2"}));
}

TEST_F(GridEditTest, LeavingTheGridEndsTheEditAndEnteringRestoresTheEditor)
{
    grid->Cells(1, 1) = "123456";
    editing(true);
    grid->Loaded();   // as after loading a form: the editor hidden
    EXPECT_FALSE(editor() && editor()->isVisible());
    grid->ShowEditor();
    ProcessEvents();
    ASSERT_TRUE(editor()->isVisible());
    // Three characters from position 2 of six are neither an empty nor a full selection, so the
    // checks at the end can tell a restored selection from a default one.
    editor()->SelStart = 2;
    editor()->SelLength = 3;
    log.clear();
    grid->DoExit();
    // The edit ended at once and the editor is gone with the editor mode.
    EXPECT_EQ(log, (std::vector<std::string>{"after 1,1"}));
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_FALSE(grid->GetEditorMode());
    EXPECT_FALSE(grid->Editing());
    grid->DoEnter();
    ProcessEvents();
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->GetSelStart(), 2);
    EXPECT_EQ(editor()->GetSelLength(), 3);
}

TEST_F(GridEditTest, NumericColumnFiltersTypedKeys)
{
    grid->Numeric = true;
    editing(false);
    PressKey(grid, VK_F2);
    // "1.55" passes; the last 5 would be a third decimal and is refused with one beep.
    TypeText(editor(), "1.555");
    EXPECT_EQ(editor()->GetText(), "1.55");
    EXPECT_EQ(beeps, 1);
    TypeText(editor(), "-");
    EXPECT_EQ(editor()->GetText(), "1.55");
    EXPECT_EQ(beeps, 2);
    // Typing over the selected text counts the text after the replacement.
    editor()->SelectAll();
    TypeText(editor(), "7");
    EXPECT_EQ(editor()->GetText(), "7");
    EXPECT_EQ(beeps, 2);
    // Backspace gets through the filter without a beep, as the unchanged count at the end
    // confirms.
    PressKey(editor(), VK_BACK);
    EXPECT_EQ(editor()->GetText(), "");
    // With the base rule every character passes.
    PressKey(editor(), VK_RETURN);
    grid->Numeric = false;
    grid->Col = 2;
    PressKey(grid, VK_F2);
    // The letter, the minus, the third decimal and the Chinese character would each be refused
    // under the numeric rule.
    TypeText(editor(), "a-1.999元");
    EXPECT_EQ(editor()->GetText(), "a-1.999元");
    EXPECT_EQ(beeps, 2);
}

TEST_F(GridEditTest, FilterCases)
{
    // Each case gives the text before the key, the selection that the key replaces and the
    // expected answer. Limits apply to the text as it would be afterwards: "9" followed by 9 makes
    // 99, which fails an exclusive maximum of 99 and passes an inclusive one.
    struct Case {
        const char* name;
        const char* text;
        int selStart, selLength;
        char32_t key;
        const char* allowed;
        bool isNumber;
        // -1 stands for no limit on that side of the point.
        int intDigits, decimals;
        // One flag serves both bounds and lets a value equal to maxValue or minValue pass.
        bool inclusive, checkMax;
        double maxValue;
        bool checkMin;
        double minValue;
        bool checkControl;
        bool passes;
    };
    const Case cases[] = {
        {"digit in rule", "1", 1, 0, U'2', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, true},
        {"third decimal", "1.55", 4, 0, U'5', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, false},
        {"minus not allowed", "", 0, 0, U'-', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, false},
        {"replaced selection", "12.34", 0, 5, U'7', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, true},
        // The number is read by the tolerant scan, which stops at a second
        // point: "1.5." reads as 1.5 and has two decimals by the first point.
        {"second point", "1.5", 3, 0, U'.', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, true},
        {"second point, third place", "1.55", 4, 0, U'.', "0123456789.", true, -1, 2, false, false, 0, false, 0, true, false},
        {"Ctrl+C checked", "1", 1, 0, char32_t(3), "0123456789.", true, -1, 2, false, false, 0, false, 0, true, false},
        {"Ctrl+C unchecked", "1", 1, 0, char32_t(3), "0123456789.", true, -1, 2, false, false, 0, false, 0, false, true},
        {"no rule", "x", 1, 0, U'元', "", false, -1, -1, false, false, 0, false, 0, true, true},
        {"date chars", "2024", 4, 0, U'-', "01234567890-", false, -1, -1, false, false, 0, false, 0, true, true},
        {"int digits full", "123", 3, 0, U'4', "", true, 3, -1, false, false, 0, false, 0, true, false},
        {"int digits with point", "123", 3, 0, U'.', "", true, 3, -1, false, false, 0, false, 0, true, true},
        {"max exclusive", "9", 1, 0, U'9', "", true, -1, -1, false, true, 99, false, 0, true, false},
        {"max inclusive", "9", 1, 0, U'9', "", true, -1, -1, true, true, 99, false, 0, true, true},
        {"min exclusive", "", 0, 0, U'5', "", true, -1, -1, false, false, 0, true, 5, true, false},
        {"min inclusive", "", 0, 0, U'5', "", true, -1, -1, true, false, 0, true, 5, true, true},
        // Lengths count GBK bytes: a Chinese character after the number
        // takes two, so "1.5元" has three bytes after the point.
        {"GBK bytes exceed", "1.5", 3, 0, U'元', "", true, -1, 2, false, false, 0, false, 0, true, false},
        {"GBK bytes fit", "1.5", 3, 0, U'元', "", true, -1, 3, false, false, 0, false, 0, true, true},
        {"not a number", "1e", 2, 0, U'-', "", true, -1, -1, false, false, 0, false, 0, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumericKeyPasses(c.text, c.selStart, c.selLength, c.key, c.allowed, c.isNumber, c.intDigits,
                                   c.decimals, c.inclusive, c.checkMax, c.maxValue, c.checkMin, c.minValue,
                                   c.checkControl),
                  c.passes)
            << c.name;
    }
    // The edit form: a refused key becomes 0 and beeps.
    TEdit edit(form.get());
    edit.Text = "1.55";
    edit.SelStart = 4;
    char32_t key = U'5';
    FilterNumericKey(&edit, key, "0123456789.", true, -1, 2, false, false, 0, false, 0, true);
    EXPECT_EQ(key, char32_t(0));
    // Exactly one beep, although the table holds many refused keys: NumericKeyPasses only answers,
    // and FilterNumericKey makes the sound.
    EXPECT_EQ(beeps, 1);
}

TEST_F(GridEditTest, NextCellDirectionTable)
{
    // 4 x 4 grid, one fixed column and row: data cells 1..3 x 1..3.
    struct Case {
        // The first word of a direction is the step, the second the change of line at its end:
        // nc_rightdown goes from 3,1 to 1,2, nc_downright from 1,3 to 2,1.
        T_nextcell dir;
        // Decides what follows the last cell: lc_stop gives -1,-1; lc_first returns to where the
        // direction starts, such as 3,3 for nc_leftup; lc_newcolrow adds a row, or a column when
        // the direction steps vertically.
        t_lastcell last;
        int c, r;
        int ec, er;
        int cols, rows;
    };
    // Growth upwards or to the left keeps the low index: nc_leftup with lc_newcolrow goes from 1,1
    // to 3,1 while the row count becomes 5, whereas nc_rightdown ends in the new row 4.
    const Case cases[] = {
        {nc_rightdown, lc_stop, 1, 1, 2, 1, 4, 4},      {nc_rightdown, lc_stop, 3, 1, 1, 2, 4, 4},
        {nc_rightdown, lc_stop, 3, 3, -1, -1, 4, 4},    {nc_rightdown, lc_first, 3, 3, 1, 1, 4, 4},
        {nc_rightdown, lc_newcolrow, 3, 3, 1, 4, 4, 5}, {nc_downright, lc_stop, 1, 3, 2, 1, 4, 4},
        {nc_downright, lc_first, 3, 3, 1, 1, 4, 4},     {nc_downright, lc_newcolrow, 3, 3, 4, 1, 5, 4},
        {nc_leftdown, lc_stop, 1, 1, 3, 2, 4, 4},       {nc_leftdown, lc_first, 1, 3, 3, 1, 4, 4},
        {nc_leftdown, lc_newcolrow, 1, 3, 3, 4, 4, 5},  {nc_downleft, lc_stop, 3, 3, 2, 1, 4, 4},
        {nc_downleft, lc_first, 1, 3, 3, 1, 4, 4},      {nc_downleft, lc_newcolrow, 1, 3, 1, 1, 5, 4},
        {nc_leftup, lc_stop, 1, 2, 3, 1, 4, 4},         {nc_leftup, lc_first, 1, 1, 3, 3, 4, 4},
        {nc_leftup, lc_newcolrow, 1, 1, 3, 1, 4, 5},    {nc_upleft, lc_stop, 2, 1, 1, 3, 4, 4},
        {nc_upleft, lc_first, 1, 1, 3, 3, 4, 4},        {nc_upleft, lc_newcolrow, 1, 1, 1, 3, 5, 4},
        {nc_rightup, lc_stop, 3, 2, 1, 1, 4, 4},        {nc_rightup, lc_first, 3, 1, 1, 3, 4, 4},
        {nc_rightup, lc_newcolrow, 3, 1, 1, 1, 4, 5},   {nc_upright, lc_stop, 1, 1, 2, 3, 4, 4},
        {nc_upright, lc_first, 3, 1, 1, 3, 4, 4},       {nc_upright, lc_newcolrow, 3, 1, 4, 3, 5, 4},
    };
    for (const auto& k : cases) {
        // Cases with lc_newcolrow leave a fifth row or column behind, so the size is set again for
        // each case.
        grid->ColCount = 4;
        grid->RowCount = 4;
        int c = k.c, r = k.r;
        grid->NextCell(k.dir, k.last, c, r);
        EXPECT_EQ(c, k.ec) << "dir " << k.dir << " last " << k.last << " from " << k.c << "," << k.r;
        EXPECT_EQ(r, k.er) << "dir " << k.dir << " last " << k.last << " from " << k.c << "," << k.r;
        EXPECT_EQ(grid->GetColCount(), k.cols) << "dir " << k.dir;
        EXPECT_EQ(grid->GetRowCount(), k.rows) << "dir " << k.dir;
    }
}

TEST_F(GridEditTest, TabAndShiftTabWrap)
{
    grid->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goTabs};
    struct Step {
        TShiftState shift;
        int col, row;
    };
    grid->Col = 3;
    grid->Row = 2;
    // The steps build on each other: from 3,2 Tab passes the row end to 1,3, Shift+Tab returns to
    // 3,2, and the next one goes on to 2,2.
    const Step steps[] = {{{}, 1, 3}, {ssShift, 3, 2}, {ssShift, 2, 2}};
    for (const auto& s : steps) {
        PressKey(grid, VK_TAB, s.shift);
        EXPECT_EQ(grid->GetCol(), s.col);
        EXPECT_EQ(grid->GetRow(), s.row);
    }
    // On the first cell Shift+Tab goes to the last one (lc_first).
    grid->Col = 1;
    grid->Row = 1;
    PressKey(grid, VK_TAB, ssShift);
    EXPECT_EQ(grid->GetCol(), 3);
    EXPECT_EQ(grid->GetRow(), 3);
    PressKey(grid, VK_TAB);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetRow(), 1);
    // With lc_stop the last cell keeps the focus.
    grid->AfterLastCellTab = lc_stop;
    grid->Col = 3;
    grid->Row = 3;
    PressKey(grid, VK_TAB);
    EXPECT_EQ(grid->GetCol(), 3);
    EXPECT_EQ(grid->GetRow(), 3);
    EXPECT_EQ(grid->GetRowCount(), 4);
}

TEST_F(GridEditTest, RowSelectHorizontalKeysScrollColumns)
{
    grid->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    // All columns fit: nothing changes.
    for (WORD k : {VK_END, VK_RIGHT, VK_LEFT, VK_HOME}) {
        PressKey(grid, k);
        EXPECT_EQ(grid->GetLeftCol(), 1) << k;
        EXPECT_EQ(grid->GetCol(), 1) << k;
    }
    // At 65 pixels each, four columns take 260 of the grid's 420; twenty take 1300, which makes
    // scrolling possible.
    grid->ColCount = 20;
    PressKey(grid, VK_RIGHT);
    EXPECT_EQ(grid->GetLeftCol(), 2);
    PressKey(grid, VK_LEFT);
    EXPECT_EQ(grid->GetLeftCol(), 1);
    PressKey(grid, VK_LEFT);
    EXPECT_EQ(grid->GetLeftCol(), 1);
    PressKey(grid, VK_END);
    // Columns of 64 plus a line; the last ones that fit right of the fixed
    // column stay in view.
    int cw = grid->ClientWidth();
    int sum = 0, found = 0;
    // Adds up columns from the right until they no longer fit beside the fixed column. With a
    // client width of 416, for instance, 352 pixels are left: columns 19 to 15 take 325 and column
    // 14 would make it 390, so found is 14 and LeftCol has to be 15.
    for (int i = 19; i >= 1; --i) {
        sum += 65;
        if (sum > cw - 64) {
            found = i;
            break;
        }
    }
    EXPECT_EQ(grid->GetLeftCol(), found + 1);
    // End scrolls the view only; the current column stays where it was.
    EXPECT_EQ(grid->GetCol(), 1);
    PressKey(grid, VK_HOME);
    EXPECT_EQ(grid->GetLeftCol(), 1);
}

} // namespace
