// The small dialogs of the report designer: saving under a style, the
// filler character, the report properties, the field picker, the cell
// format dialogs, the split count, the table size and row height, the
// progress window and the user-defined fields. Each is a form of its own;
// a Show... function creates it, presets it, shows it modally and hands
// back what the operator chose.
#pragma once
#include "print/core/ReportModel.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

namespace Print {

class TReportControl;

// ---- saving under a style -----------------------------------------------------

class TsaveForm : public TForm {
public:
    explicit TsaveForm(TComponent* AOwner);
    std::string ClassName() const override { return "TsaveForm"; }
    TRadioGroup* RadioGroup1;
    TLabel* Lb_caption;
    TEdit* Edt_type;
    TComboBox* cmb_memo;
    TBitBtn* Btnok;
    TBitBtn* BtnCancel;
    bool CanSaveBasic = false;
    void ChooseItem();
};

// Asks for the style slot and its description. On OK `name` becomes the
// file-style name of the slot ("采购单03.QXV"), `styleIndex` the slot and
// `memo` the description; on Cancel `memo` is emptied.
void ShowSaveStyleDialog(std::string& name, int& styleIndex, std::string& memo);

// ---- the filler character ----------------------------------------------------

class Tfrm_RegUnicode : public TForm {
public:
    explicit Tfrm_RegUnicode(TComponent* AOwner);
    std::string ClassName() const override { return "Tfrm_RegUnicode"; }
    TMemo* Memo1;
    TEdit* edt_Code;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
};
void ShowFillerDialog();

// ---- the field picker -----------------------------------------------------------

class Tselectfield : public TForm {
public:
    Tselectfield(TComponent* AOwner, std::vector<std::string> headerFields, std::vector<std::string> bodyFields);
    std::string ClassName() const override { return "Tselectfield"; }
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TRadioButton* RadioButton3;
    TListBox* systemList;
    TRadioGroup* rbFieldName;
    TListBox* ListBox_money;
    TCheckBox* chb_OnlyFiledName;
    TBitBtn* BtOK;
    TBitBtn* BtCacel;
    std::vector<std::string> HeaderFields, BodyFields;
    static const std::vector<std::string>& SystemItems();
    void ShowList();
    void KindChanged();
    std::string Compose() const;
};

// The field names the picker offers, set by the designer from its engine.
struct TFieldSource {
    std::vector<std::string> Header, Body;
};
TFieldSource& PickerFields();
// Mode 1: any field, kind and system item; mode 2: "#" + a body field.
// Empty on Cancel.
std::string ShowFieldPicker(int mode);

// ---- report properties ------------------------------------------------------------

class TMarginForm : public TForm {
public:
    explicit TMarginForm(TComponent* AOwner);
    std::string ClassName() const override { return "TMarginForm"; }
    TPageControl* PageControl1;
    // 报表属性
    TSpinEdit* LineCountEdit;
    TSpinEdit* TableCountEdit;
    TEdit* startpageedit;
    TCheckBox* Checkfixrow;
    TCheckBox* Checkwrap;
    TCheckBox* NewTableBox;
    TCheckBox* Checkonepaper;
    TCheckBox* chbEveryAllTotal;
    TCheckBox* CheckQuick;
    TCheckBox* CheckOneRow;
    TCheckBox* Checkusepos;
    // 分单打印
    TCheckBox* cbfendan;
    TEdit* Editfenfield;
    TSpeedButton* SpeedButton;
    TRadioGroup* RG_FendanMode;
    TLabel* Labell;
    TEdit* Editl;
    TLabel* Labelr;
    TEdit* Editr;
    TCheckBox* chbSplitOnePager;
    TCheckBox* chbSplitCount;
    // 分组打印
    TCheckBox* cbGroupPrint;
    TListBox* lstGroupPrint;
    TBitBtn* btnSetField;
    TCheckBox* chbGroupOnepage;
    TBitBtn* BtnOk;
    TBitBtn* BitBtn2;

    void Load(const TReportModel& m);
    void Store(TReportModel& m) const;
    // The checks of OK; false keeps the dialog open.
    bool CheckInput();
    void ArrangeMode();
    void AddGroupField();
    void DeleteGroupField();
};
// Fills the dialog from `m`, shows it, stores on OK; true when OK.
bool ShowMarginDialog(TReportModel& m);

// ---- cell format dialogs ------------------------------------------------------------

struct TSideControls {
    TCheckBox* Shown;
    TSpinEdit* Width;
    TComboBox* Style;
};

class TPropertyForm : public TForm {
public:
    explicit TPropertyForm(TComponent* AOwner);
    std::string ClassName() const override { return "TPropertyForm"; }
    TSideControls Left, Top, Right, Bottom;
    TCheckBox* Diag[6];   // left 1..3, right 1..3
    TRadioGroup* Rgb_Big;
    TCheckBox* chb_chinaData;
    TSpinEdit* decimal;
    TCheckBox* accounttotal;
    TEdit* bmppath;
    TButton* btnPicture;
    TEdit* Edit_moneyFlag;
    TSpinEdit* spe_CharacterExtra;
    TCheckBox* Chb_CellWrap;
    TRadioGroup* HorzAlign;
    TRadioGroup* VertAlign;
    TEdit* Edt_Express;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
    void Preset(const TReportCell& focused);
    void Apply(TReportControl& c) const;
    int FormatCode() const;
};
// Presets from the focused cell, shows, applies on OK; true when OK.
bool ShowCellProperties(TReportControl& c);
// A cell formula is accepted when it builds as an expression after the
// value 9 (the cell's value stands before it).
bool CellFormulaValid(const std::string& formula);

class TBorderForm : public TForm {
public:
    explicit TBorderForm(TComponent* AOwner);
    std::string ClassName() const override { return "TBorderForm"; }
    TSideControls Left, Top, Right, Bottom;
    TButton* btnNone;
    TButton* btnAll;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
};
bool ShowBorderDialog(TReportControl& c);

class TColorForm : public TForm {
public:
    explicit TColorForm(TComponent* AOwner);
    std::string ClassName() const override { return "TColorForm"; }
    TPanel* Panelcolor;
    TButton* btnText;
    TButton* btnBack;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
    TColor TextColor = clBlack, BackColor = clWhite;
    void ShowColors();
};
// The system colour dialog; replaceable for tests. False on Cancel.
std::function<bool(TColor&)>& ColorChooser();
bool ShowColorDialog(TReportControl& c);

class TAlignForm : public TForm {
public:
    explicit TAlignForm(TComponent* AOwner);
    std::string ClassName() const override { return "TAlignForm"; }
    TRadioGroup* RgHorz;
    TRadioGroup* RgVert;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
};
bool ShowAlignDialog(TReportControl& c);

class TVSplitForm : public TForm {
public:
    explicit TVSplitForm(TComponent* AOwner);
    std::string ClassName() const override { return "TVSplitForm"; }
    TSpinEdit* VSplitCount;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
};
// Kind 1 columns, other kinds lines; 1 on Cancel.
int ShowSplitDialog(int kind);

class TfrmNewTable : public TForm {
public:
    explicit TfrmNewTable(TComponent* AOwner);
    std::string ClassName() const override { return "TfrmNewTable"; }
    TLabel* Label1;
    TEdit* Edit1;
    TLabel* Label2;
    TEdit* Edit2;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
};
// Rows and columns (defaults 10 and 6); raises EConvertError for a box
// left empty, after the dialog has closed either way.
bool ShowTableSizeDialog(int& rows, int& cols);
// The line height, preset with `height`; raises EConvertError likewise.
bool ShowRowHeightDialog(int& height);

class TfmProgressBar : public TForm {
public:
    explicit TfmProgressBar(TComponent* AOwner);
    std::string ClassName() const override { return "TfmProgressBar"; }
    TLabel* Label1;
    TLabel* LbDots;
    TProgressBar* ProgressBar1;
    TTimer* Timer1;
    int BarMax = 100, BarStep = 1, BarPosition = 20;
    void StepIt();
    void Tick();
    int DotCounter = 0;
};

// ---- user-defined fields ------------------------------------------------------------

class Tfrm_define : public TForm {
public:
    explicit Tfrm_define(TComponent* AOwner);
    std::string ClassName() const override { return "Tfrm_define"; }
    TListBox* lsb_FieldlLst;
    TButton* btnDelete;
    TButton* btnDeleteAll;
    TEdit* edt_fieldname;
    TComboBox* cmb_FieldType;
    TButton* btnAdd;
    TButton* btnModify;
    TMemo* Mm_express;
    TButton* btnField;
    std::vector<TButton*> OperatorButtons;
    TButton* btnClear;
    TBitBtn* BtnOk;
    TBitBtn* BtnCancel;
    TButton* btnHelp;

    std::vector<TExpressInfo> Fields;
    void Fill();
    void PickEntry();
    bool CheckInput(bool adding);
    void Add();
    void Modify();
    void Delete();
    void DeleteAll();
    void InsertOperator(const std::string& op);
    static int TypeCode(int index);
};
// Edits a copy of `fields`; true (with `fields` replaced) on OK.
bool ShowUserFieldsDialog(std::vector<TExpressInfo>& fields);
// An expression of a user field builds when every field name in it stands
// for the integer 9.
bool UserExpressionValid(const std::string& expression);

// Opens a topic of the library's help pages ("Designer", "Expressions").
void ShowHelp(const std::string& topic);

} // namespace Print
