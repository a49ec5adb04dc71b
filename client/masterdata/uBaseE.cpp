/*
 * Edits one employee on a form that unfolds to show a second group of personal details. The
 * constructor creates both groups at once, so loading and saving work on all the boxes whether the
 * second group is visible or not. LoadRecord first resets the form and then fills it from the
 * fetched record, while SaveRecord sends the whole form to one stored procedure. The two share a
 * pair of birthday members, which let the save tell a date the operator picked from one the box
 * merely happened to show.
 */
#include "uBaseE.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"

#include "StrUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

namespace {
constexpr int FoldedHeight = 338;
constexpr int UnfoldedHeight = 537;
// Just below the main group, which ends at 2 + 172 = 174. The memo returns here when the form is
// folded.
constexpr int MemoTopFolded = 180;

// Gives the procedure's date parameters one fixed text form, such as 1990-03-02.
std::string DateText(const TSLabelDate* d) { return FormatDateTime("yyyy-mm-dd", d->Date); }

// A fixed list's index from its stored number text (0 when not a number).
int ChoiceIndex(const std::string& text)
{
    // Any number other than 1 also falls back to 0, so a stored 7 or -1 cannot select an entry
    // outside the two-item lists.
    const long long n = StrToInt64Def(Trim(text), 0);
    return n == 1 ? 1 : 0;
}
} // namespace

TfrmBaseE::TfrmBaseE(TComponent* AOwner, char mode) : TfrmBaseRecord(AOwner, mode, 'E')
{
    DeletedMessage = "该职员已被删除";
    EscQuestion = "    你是否保存才编辑的基本信息？请按[确定]按钮进行保存操作；按[取消]按钮退出本模块！";
    Caption = "职员";
    BuildCommon(560, FoldedHeight);
    btnPrint->Left = 8 + 112 + 60;

    gbMain = new TSGroupBox(this);
    gbMain->Name = "gbMain";
    gbMain->Parent = MainPanle;
    gbMain->Caption = "主要信息";
    gbMain->SetBounds(8, 2, 544, 172);
    const int l1 = 70, l2 = 340, w = 190;
    // Rows are 26 apart: row(0) is at 16 and row(5) at 146, inside the group's height of 172. A
    // seventh row, at 172, would need a taller group.
    auto row = [](int i) { return 16 + 26 * i; };
    edtFullName = MakeEdit(gbMain, "edtFullName", "职员全名", l1, row(0), w);
    edtPy = MakeEdit(gbMain, "edtPy", "助 记 码", l2, row(0), w);
    edtPersonCode = MakeEdit(gbMain, "edtPersonCode", "职员编号", l1, row(1), w);
    edtDid = MakePicker(gbMain, "edtDid", "所在部门", l2, row(1), w, bDType);
    edtBankBill = MakeEdit(gbMain, "edtBankBill", "银行账号", l1, row(2), w);
    edtTitle = MakeEdit(gbMain, "edtTitle", "职   称", l2, row(2), w);
    edtJob = MakeEdit(gbMain, "edtJob", "职   位", l1, row(3), w);
    edtbirthday = new TSLabelDate(this);
    edtbirthday->Name = "edtbirthday";
    edtbirthday->Parent = gbMain;
    edtbirthday->Caption = "出生日期";
    edtbirthday->SetBounds(l2, row(3), w, 21);
    edtEmail = MakeEdit(gbMain, "edtEmail", "电子邮件", l1, row(4), w);
    edtMobile = MakeEdit(gbMain, "edtMobile", "移动电话", l2, row(4), w);
    edtTellphone = MakeEdit(gbMain, "edtTellphone", "办公电话", l1, row(5), w);
    edtPay = MakeEdit(gbMain, "edtPay", "基本工资", l2, row(5), w);

    // The personnel details: three columns of seven rows.
    gbExtra = new TSGroupBox(this);
    gbExtra->Name = "gbExtra";
    gbExtra->Parent = MainPanle;
    gbExtra->Caption = "附加信息";
    gbExtra->SetBounds(8, 176, 544, 190);
    const int c1 = 68, c2 = 248, c3 = 428, cw = 110;
    // A tighter step of 24 lets seven rows fit: xrow(6) is 160 in a group 190 high.
    auto xrow = [](int i) { return 16 + 24 * i; };
    cbSex = MakeCombo(gbExtra, "cbSex", "性   别", c1, xrow(0), cw, {"男", "女"});
    edtNation = MakeEdit(gbExtra, "edtNation", "民   族", c2, xrow(0), cw);
    edtIDCard = MakeEdit(gbExtra, "edtIDCard", "身份证号", c3, xrow(0), cw);
    edtNativePlace = MakeEdit(gbExtra, "edtNativePlace", "籍   贯", c1, xrow(1), cw);
    edtHeight = MakeEdit(gbExtra, "edtHeight", "身   高", c2, xrow(1), cw, 0, dtNum);
    edtBloodType = MakeEdit(gbExtra, "edtBloodType", "血   型", c3, xrow(1), cw);
    edtDegree = MakeEdit(gbExtra, "edtDegree", "学   历", c1, xrow(2), cw);
    edtSpecialty = MakeEdit(gbExtra, "edtSpecialty", "专   业", c2, xrow(2), cw);
    edtSchool = MakeEdit(gbExtra, "edtSchool", "毕业院校", c3, xrow(2), cw);
    edtComputerSkill = MakeEdit(gbExtra, "edtComputerSkill", "电脑能力", c1, xrow(3), cw);
    edtHomeTel = MakeEdit(gbExtra, "edtHomeTel", "住宅电话", c2, xrow(3), cw);
    edtRegisterPlace = MakeEdit(gbExtra, "edtRegisterPlace", "户口所在地", c3, xrow(3), cw);
    cbMarry = MakeCombo(gbExtra, "cbMarry", "婚姻状况", c1, xrow(4), cw, {"未婚", "已婚"});
    edtLinkman = MakeEdit(gbExtra, "edtLinkman", "紧急联系人", c2, xrow(4), cw);
    edtOnDutyDate = new TSLabelDate(this);
    edtOnDutyDate->Name = "edtOnDutyDate";
    edtOnDutyDate->Parent = gbExtra;
    edtOnDutyDate->Caption = "就职日期";
    edtOnDutyDate->SetBounds(c3, xrow(4), cw, 21);
    edtHealthState = MakeEdit(gbExtra, "edtHealthState", "健康状况", c1, xrow(5), cw);
    edtLinkTel = MakeEdit(gbExtra, "edtLinkTel", "联系人电话", c2, xrow(5), cw);
    edtLinkAddress = MakeEdit(gbExtra, "edtLinkAddress", "联系人地址", c3, xrow(5), cw);
    edtAddress = MakeEdit(gbExtra, "edtAddress", "住   址", c1, xrow(6), cw);
    edtQQ = MakeEdit(gbExtra, "edtQQ", "QQ号", c2, xrow(6), cw);
    // Hidden rather than left uncreated, because LoadRecord and SaveRecord use these boxes without
    // checking whether the group is shown.
    gbExtra->Visible = false;
    edtMemo = MakeMemo(MainPanle, "edtMemo", "备注", l1 + 8, MemoTopFolded, 464, 36);

    btnAddHeight = new TSBitbtn(this);
    btnAddHeight->Name = "btnAddHeight";
    btnAddHeight->Parent = BottomPanle;
    btnAddHeight->Caption = "附加信息";
    btnAddHeight->SetBounds(190, 8, 76, 25);
    btnAddHeight->OnClick = [this](TObject* s) { btnAddHeightClick(s); };
    btnannex = new TSBitbtn(this);
    btnannex->Name = "btnannex";
    btnannex->Parent = BottomPanle;
    btnannex->Caption = "附件";
    btnannex->SetBounds(270, 8, 50, 25);
    btnannex->Visible = false;
    btnannex->OnClick = [this](TObject* s) { btnannexClick(s); };
    // Clears the attachment button, which ends at 270 + 50 = 320, by 4.
    btnPrint->Left = 324;

    // Folded: the height of the main group; the form stands near the top.
    SetClientSize(ClientWidth(), FoldedHeight);
    // Used for centring when Qt reports no primary screen. On a screen 1920 wide, a form 560 wide
    // gets Left = (1920 - 560) / 2 = 680.
    int screenWidth = 1024;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenWidth = screen->geometry().width();
    Left = (screenWidth - Width) / 2;
    // Unfolding changes the height but not Top, so the form grows downward from here.
    Top = 30;
}

void TfrmBaseE::btnAddHeightClick(TObject*)
{
    // The group's own visibility decides the direction, so the memo position, form height and
    // button caption must change together in both branches.
    if (!gbExtra->Visible) {
        gbExtra->Visible = true;
        // The memo moves below the second group, to 176 + 190 + 4 = 370; left at 180 it would
        // overlap that group.
        edtMemo->Top = gbExtra->Top + gbExtra->Height + 4;
        SetClientSize(ClientWidth(), UnfoldedHeight);
        btnAddHeight->Caption = "返回";
    } else {
        gbExtra->Visible = false;
        edtMemo->Top = MemoTopFolded;
        SetClientSize(ClientWidth(), FoldedHeight);
        btnAddHeight->Caption = "附加信息";
    }
    ExtraShown = !ExtraShown;
}

void TfrmBaseE::btnannexClick(TObject*) { OpenRecordFiles("OpenAttachments", "d_Employee"); }

void TfrmBaseE::LoadRecord()
{
    // Hidden again at each load and shown at the very end for a fetched, existing employee, so the
    // early return and the add mode both leave it hidden.
    btnannex->Visible = false;
    edtMemo->Text = "";
    // Every text box is emptied, the bank account and the pay included, so
    // that a new employee never takes the previous one's account and pay.
    for (TSLabelBtnEdit* e :
         {edtFullName, edtPy, edtPersonCode, edtBankBill, edtTitle, edtJob, edtEmail, edtMobile, edtTellphone, edtPay,
          edtNation, edtIDCard, edtNativePlace, edtBloodType, edtDegree, edtSpecialty, edtSchool, edtComputerSkill,
          edtHomeTel, edtRegisterPlace, edtLinkman, edtHealthState, edtLinkTel, edtLinkAddress, edtAddress, edtQQ})
        e->Text = "";
    ClearPicked(edtDid);
    // The start date defaults to the login date, and stays so when the record holds none, because
    // loadDate skips empty fields.
    edtOnDutyDate->Date = LoginDate;
    cbSex->ItemIndex = 0;
    cbMarry->ItemIndex = 0;
    edtHeight->Text = "0";
    // A new employee's box shows the date it was left at (today, or the
    // employee added before): that is nobody's birthday until the operator
    // picks one.
    birthdayUnrecorded_ = Adding();
    // Kept as a number so that SaveRecord can compare it exactly with the date then in the box.
    birthdayShown_ = double(edtbirthday->Date);
    // Stops here with the reset form when there is no ID or the fetch fails. An add that comes
    // with a RecordID goes on and takes its starting values from that record.
    if (RecordID.empty() || !FetchRecord()) return;
    edtFullName->Text = Field("fullName");
    edtPy->Text = Field("Py");
    edtPersonCode->Text = Field("PersonCode");
    // The picker is filled from two fields, the department's name and its Did; SaveRecord sends
    // back the Typeid, not the displayed name.
    LoadPicked(edtDid, "dfullName", "Did");
    edtBankBill->Text = Field("BankBill");
    edtTitle->Text = Field("Title");
    edtJob->Text = Field("Job");
    // Empty text leaves the control's date alone, and the current date is also passed as the
    // fallback for text that cannot be converted.
    auto loadDate = [this](TSLabelDate* d, const char* field) {
        const std::string text = Trim(Field(field));
        if (!text.empty()) d->Date = StrToDateDefault(text, d->Date);
    };
    loadDate(edtbirthday, "Birthday");
    // From here the record decides, not the mode: an existing employee without a birthday counts
    // as unrecorded too. The shown date is taken again after loadDate, which may have changed the
    // box.
    birthdayUnrecorded_ = Trim(Field("Birthday")).empty();
    birthdayShown_ = double(edtbirthday->Date);
    edtEmail->Text = Field("Email");
    edtMobile->Text = Field("Mobile");
    edtTellphone->Text = Field("Telephone");
    // The server gives the base salary only to who keeps the employees or
    // the payroll: to anyone else (a voucher clerk viewing the employee) the
    // box stays empty rather than showing a salary of 0.
    edtPay->Text = Field("Pay").empty() ? std::string() : FieldNumber("Pay");
    cbSex->ItemIndex = ChoiceIndex(Field("sex"));
    if (!Adding()) edtNation->Text = Field("Nation");
    edtIDCard->Text = Field("IDCard");
    edtNativePlace->Text = Field("NativePlace");
    edtHeight->Text = Field("Height");
    edtBloodType->Text = Field("BloodType");
    edtDegree->Text = Field("Degree");
    edtSpecialty->Text = Field("Specialty");
    edtSchool->Text = Field("School");
    edtComputerSkill->Text = Field("ComputerSkill");
    edtHomeTel->Text = Field("HomeTel");
    edtRegisterPlace->Text = Field("RegisterPlace");
    cbMarry->ItemIndex = ChoiceIndex(Field("Marry"));
    edtLinkman->Text = Field("Linkman");
    loadDate(edtOnDutyDate, "OnDutyDate");
    edtHealthState->Text = Field("Healthstate");
    edtLinkTel->Text = Field("LinkTel");
    edtLinkAddress->Text = Field("LinkAddress");
    edtAddress->Text = Field("Address");
    edtQQ->Text = Field("QQ");
    edtMemo->Text = Field("Memo");
    chkStop->Checked = FieldBool("deleted");
    if (!Adding()) btnannex->Visible = true;
}

bool TfrmBaseE::SaveRecord()
{
    if (!CheckInput()) return false;
    const std::string py = QuickCode();
    auto t = [](const TSLabelBtnEdit* e) { return Variant(std::string(e->Text)); };
    std::string msg;
    // Names and values pair up by position, 39 of each, so a new parameter must go into both lists
    // at the same place. The birthday goes out empty when none was recorded and the box still
    // holds the date it showed on loading: with 2024-05-10 shown, an untouched box sends "", while
    // picking 1990-03-02 sends "1990-03-02". Sex and marital status travel as the text "0" or "1",
    // which ChoiceIndex reads back. @yflimit is a constant 0 with no control behind it.
    const int code = Execute(
        "d_BAS_InsertE;1",
        {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@DId", "@Telephone", "@Address", "@Memo", "@Py",
         "@deleted", "@birthday", "@yflimit", "@OnDutyDate", "@Msg", "@Sex", "@NativePlace", "@Nation", "@IdCard",
         "@Height", "@BloodType", "@RegisterPlace", "@Degree", "@Specialty", "@School", "@ComputerSkill", "@Marry",
         "@Job", "@Title", "@HomeTel", "@Mobile", "@Email", "@Linkman", "@LinkTel", "@LinkAddress", "@HealthState",
         "@QQ", "@BankBill", "@Pay"},
        {Variant(ModeText()), Variant(Adding() ? std::string() : RecordID), Variant(ParentID), t(edtFullName),
         t(edtPersonCode), Variant(std::string(edtDid->Typeid)), t(edtTellphone), t(edtAddress),
         Variant(std::string(edtMemo->Text)), Variant(py), Variant(chkStop->Checked ? 1 : 0),
         Variant(birthdayUnrecorded_ && double(edtbirthday->Date) == birthdayShown_ ? std::string()
                                                                                   : DateText(edtbirthday)),
         Variant(0), Variant(DateText(edtOnDutyDate)), Variant(""),
         Variant(std::to_string(int(cbSex->ItemIndex))), t(edtNativePlace), t(edtNation), t(edtIDCard), t(edtHeight),
         t(edtBloodType), t(edtRegisterPlace), t(edtDegree), t(edtSpecialty), t(edtSchool), t(edtComputerSkill),
         Variant(std::to_string(int(cbMarry->ItemIndex))), t(edtJob), t(edtTitle), t(edtHomeTel), t(edtMobile),
         t(edtEmail), t(edtLinkman), t(edtLinkTel), t(edtLinkAddress), t(edtHealthState), t(edtQQ), t(edtBankBill),
         Variant(BoxNumber(edtPay))},
        Adding(), msg);
    return ReportResult(code, msg);
}

void OpenBaseE(const std::string& recordId, const std::string& parentId, char mode)
{
    // Created without an owner, so the unique_ptr alone frees the form once ShowModal has
    // returned.
    auto dlg = std::make_unique<TfrmBaseE>(nullptr, mode);
    dlg->BindParamControls(0);
    dlg->SetDialogTitle("职员");
    // The IDs must be set before LoadRecord, which reads RecordID to decide whether there is
    // anything to fetch.
    dlg->SetIds(recordId, parentId);
    dlg->LoadRecord();
    dlg->ApplyMode();
    dlg->ShowModal();
}
