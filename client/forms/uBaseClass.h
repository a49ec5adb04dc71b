// The root of the client's business forms and dialogs: the form's kind
// letter and condition list, the module key with the operator's rights for
// it, the colour scheme, the event-log lines of list, report and bill
// windows, and the F1 help entry.
#pragma once
#include "Ui.h"

#include <memory>
#include <string>
#include <vector>

class TParamsList;
class TVibGrid;

class TfrmBaseClass : public TForm {
public:
    explicit TfrmBaseClass(TComponent* AOwner);
    // The opener's kind letter and (when given) a deep copy of its
    // condition list, both in place before any creation handler runs.
    TfrmBaseClass(TComponent* AOwner, char AKind, const TParamsList* AList);
    TfrmBaseClass(TComponent* AOwner, const TParamsList* AList);
    ~TfrmBaseClass() override;

    std::string GridKeySuffix;
    char Kind = 0;
    // The form's list grid (the last one in component order), found by
    // StyleGrids; not owned.
    TVibGrid* ListGrid = nullptr;
    bool ConditionAccepted = false;
    std::string ModuleCaption;
    // "0"/"1" per right: right n is character n + 1.
    std::string RightString;
    // The condition list; owned, may be absent.
    std::unique_ptr<TParamsList> Params;
    TColor FaceColor = clDefault;
    TColor FixedColor = clDefault;
    TColor ToolBarColor = clDefault;
    TColor RowColor1 = clDefault;
    TColor RowColor2 = clDefault;
    TColor EditFocusColor = clDefault;
    // Whether the window may print. A window opened under a function takes
    // the function's print right when its controls are bound; a window
    // another window opened (a book's list or detail) has no function of
    // its own and prints as its opener set here before showing it.
    bool CanPrint = true;

    // Handlers that descendants extend and call as inherited.
    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyPress(TObject* Sender, char32_t& Key);
    void MenuHelpClick(TObject* Sender);

    // Two-way binding between Params and the labelled controls of the form,
    // found by their exact class names in component order (style 0: the
    // edits take the form's colours).
    void BindParamControls(int style);
    // For dialogs, after their binding (or in its place for those that fill
    // their controls themselves): Enter moves on from the labelled and the
    // plain input controls without a key handler of their own, unless the
    // window reads its keys itself or Enter presses a default button (or,
    // for the plain controls, a button that confirms with OK).
    void BindEnterKeys();
    void ReadParamControls();
    // Appends one condition per kind (unless the list holds it already),
    // creating the list when absent.
    void AddParamTerms(const std::vector<int>& kinds);

    // Set by BindParamControls: the labelled controls have been bound.
    bool ParamsBound = false;

    // Styles every grid: list grids take the layout key, the row and fixed
    // colours, the options and the cost display; bill grids the cost
    // display; page and tab controls get tabs painted in the face colour.
    void StyleGrids();
    // Stores the suffix and renews the list grid's layout key.
    void SetGridKey(const std::string& suffix);
    // Prints (any n but 10) or previews (n = 10) the form through the
    // template named after its caption: the caption up to and including its
    // first "-", followed by n when n is 1, 2 or 3.
    void PrintForm(int n);
    void PrintButtonClick(TObject* Sender);
    // The template name PrintForm uses.
    std::string PrintTemplateName(int n) const;
    // The picker event of the bound button edits: opens the base-record
    // picker for the edit's kind and writes the chosen record into it.
    void SelectBaseForEdit(TObject* Sender, const std::string& szMode, bool& Modifyed);
    // Owner-draw of tabs: background FaceColor, the caption centred.
    void DrawTabControlTab(TObject* Control, int TabIndex, TRect Rect, bool Active);
    void DrawPageTab(TCanvas* Canvas, const std::string& caption, TRect Rect);

    // Reads the operator's right string for ModuleCaption.
    void LoadRights();
    // True for rights outside 1..100, and whenever no module or no right
    // string is known; else right n is character n + 1 being "1".
    bool HasRight(int n) const;
    void ShowModuleHelp();
    // Enter moves the focus on to the next control.
    void ControlKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FocusNextControl();

    // Client size of a form that may not have been shown yet: the client
    // area is realigned before and after, so the frame is measured right.
    void SetClientSize(int w, int h);

    TPopupMenu* PopupHelp = nullptr;
    TMenuItem* MenuHelp = nullptr;

private:
    void init();
};
