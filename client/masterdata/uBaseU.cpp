/*
 * Builds, fills and saves the form for one trading unit, with a single flag choosing the client or
 * the supplier side. The constructor creates the boxes with captions for that side, LoadRecord
 * clears them and then copies a fetched record in, and SaveRecord checks the input and sends
 * everything to one stored procedure. IsClient decides in each of these steps whether the
 * receivable or the payable fields are used, so a change to one side usually needs its mirror on
 * the other. OpenBaseU runs the supplier form from creation to closing.
 */
#include "uBaseU.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"

#include "StrUtils.h"

#include <memory>

TfrmBaseUnit::TfrmBaseUnit(TComponent* AOwner, char mode, bool isClient)
    : TfrmBaseRecord(AOwner, mode, isClient ? 'C' : 'U'), IsClient(isClient)
{
    DeletedMessage = isClient ? "该客户已被删除" : "该供应商已被删除";
    Caption = isClient ? "客户" : "供应商";
    BuildCommon(560, 450);

    auto* main = new TSGroupBox(this);
    main->Name = "gbMain";
    main->Parent = MainPanle;
    main->Caption = "主要信息";
    main->SetBounds(8, 2, 544, 122);
    auto* second = new TSGroupBox(this);
    second->Name = "gbSecond";
    second->Parent = MainPanle;
    second->Caption = "次要信息";
    second->SetBounds(8, 126, 544, 174);
    auto* notes = new TSGroupBox(this);
    notes->Name = "gbNotes";
    notes->Parent = MainPanle;
    notes->Caption = "用户注释";
    notes->SetBounds(8, 302, 544, 52);

    // Two columns share each group: a left box spans 80 to 260 and a right one 350 to 530. A
    // full-width box of 450 starting at 80 also ends at 530, inside the group's 544.
    const int l1 = 80, l2 = 350, w = 180;
    edtFullName = MakeEdit(main, "edtFullName", isClient ? "客户全名" : "供应商全名", l1, 18, 450);
    edtPersonCode = MakeEdit(main, "edtPersonCode", isClient ? "客户编号" : "供应商编号", l1, 44, w);
    edtPy = MakeEdit(main, "edtPy", "助记码", l2, 44, w);
    edtName = MakeEdit(main, "edtName", "简名", l1, 70, w);
    edtBid = MakePicker(main, "edtBid", isClient ? "应收账款" : "应付账款", l2, 70, w, bBtype);
    edtAId = MakePicker(main, "edtAId", "地区", l1, 96, w, bArea);
    // The position in this list is what gets stored: SaveRecord sends ItemIndex and LoadRecord
    // selects by it. Reordering or inserting entries would change the meaning of records already
    // saved. Clients have positions 0 to 4, suppliers 0 to 2.
    cobpricekind = isClient ? MakeCombo(main, "cobpricekind", "预设售价", l2, 96, w,
                                        {"一级批发价", "二级批发价", "三级批发价", "四级批发价", "五级批发价"})
                            : MakeCombo(main, "cobpricekind", "预设进价", l2, 96, w,
                                        {"使用最新进价", "使用本供应商上次进价", "不使用预设进价"});

    edtAddress = MakeEdit(second, "edtAddress", "地址", l1, 18, 450);
    edtTelephone = MakeEdit(second, "edtTelephone", "电话", l1, 44, w);
    edtFax = MakeEdit(second, "edtFax", "传真", l2, 44, w);
    edtPostCode = MakeEdit(second, "edtPostCode", "邮编", l1, 70, w);
    edtrelation = MakeEdit(second, "edtrelation", "联系人", l2, 70, w);
    edtTaxCode = MakeEdit(second, "edtTaxCode", "税号", l1, 96, w);
    edtBankAcount = MakeEdit(second, "edtBankAcount", "开户银行", l2, 96, w);
    edtTotal00 = MakeEdit(second, isClient ? "edtYSTotal00" : "edtYFTotal00", isClient ? "期初应收款" : "期初应付款",
                          l1, 122, 100, 0, dtAmount);
    // The box cannot be edited, yet SaveRecord still reads it and passes its number as the opening
    // amount parameter.
    edtTotal00->ReadOnly = true;
    edtLimit = MakeEdit(second, isClient ? "edtYSlimit" : "edtYFlimit", "信用额度", 270, 122, 90, 0, dtAmount);
    edtLimit->CheckNegative = true;
    edtLimit->MinValue = 0;
    edtTotal = MakeEdit(second, isClient ? "edtYSTotal" : "edtYfTotal", isClient ? "累计应收" : "累计应付", 440, 122,
                        96, 0, dtAmount);
    edtTotal->ReadOnly = true;
    edtGather = MakeEdit(second, "edtGather", isClient ? "最佳收款时间" : "最佳付款时间", l1, 148, 120, 50);
    cbCheckDay = new TSLabelComboBox(this);
    cbCheckDay->Name = "cbCheckDay";
    cbCheckDay->Parent = second;
    cbCheckDay->Caption = "对帐日期";
    cbCheckDay->Style = csDropDown;
    // Entries run from 0 to 31, so an entry's index equals its day and ItemIndex 0 selects "0".
    // The drop-down style also accepts typing, and two characters leave room for 45, which is why
    // the text is checked again before saving.
    for (int d = 0; d <= 31; ++d) cbCheckDay->Items->Add(std::to_string(d));
    cbCheckDay->MaxLength = 2;
    cbCheckDay->SetBounds(270, 148, 50, 21);
    cbCheckBill = new TSCheckBox(this);
    cbCheckBill->Name = "cbCheckBill";
    cbCheckBill->Parent = second;
    cbCheckBill->Caption = "是否对帐";
    cbCheckBill->SetBounds(330, 150, 80, 17);
    // Suppliers get no such box and the pointer stays null, so code shared by both sides must test
    // it or the side first.
    if (isClient) edtGatheringDate = MakeEdit(second, "edtGatheringDate", "收款期限", 476, 148, 60, 0, dtDouble);
    edtMemo = MakeMemo(notes, "edtMemo", "", 8, 16, 528, 30);

    btnAnnex = new TSBitbtn(this);
    btnAnnex->Name = "btnAnnex";
    btnAnnex->Parent = BottomPanle;
    btnAnnex->Caption = "附件";
    btnAnnex->SetBounds(184, 8, 50, 25);
    // Both file buttons stay hidden until LoadRecord has fetched a record that is not being added.
    btnAnnex->Visible = false;
    btnAnnex->OnClick = [this](TObject* s) { btnAnnexClick(s); };
    btnLinkMan = new TSBitbtn(this);
    btnLinkMan->Name = "btnLinkMan";
    btnLinkMan->Parent = BottomPanle;
    btnLinkMan->Caption = "联系人";
    btnLinkMan->SetBounds(238, 8, 60, 25);
    btnLinkMan->Visible = false;
    btnLinkMan->OnClick = [this](TObject* s) { btnLinkManClick(s); };
}

// The digit test runs first, so ValInt meets nothing but digits. "31" passes, while "32", "-1" and
// "1a" fail.
bool TfrmBaseUnit::IsValidCheckDay(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return ValInt(text) <= 31;
}

// The owner name given here is one of those by which the attachment list picks its title and
// filters its rows, so the spelling must match there.
void TfrmBaseUnit::btnAnnexClick(TObject*) { OpenRecordFiles("OpenAttachments", IsClient ? "d_Client" : "d_Supplier"); }

void TfrmBaseUnit::btnLinkManClick(TObject*) { OpenRecordFiles("OpenContacts", IsClient ? "d_Client" : "d_Supplier"); }

// Works in three stages: clear the form, copy the fields that an add may take over from an
// existing record, then copy those that belong to that record alone.
void TfrmBaseUnit::LoadRecord()
{
    edtBid->SubjectType = IsClient ? stYs : stYf;
    cbCheckDay->ItemIndex = 0;
    btnAnnex->Visible = false;
    btnLinkMan->Visible = false;
    // Clearing comes before the early return below, so a blank add or a failed fetch does not
    // leave these boxes with an earlier record's text.
    for (TSLabelBtnEdit* e : {edtFullName, edtName, edtPersonCode, edtPy, edtAddress, edtTelephone, edtFax, edtPostCode,
                              edtrelation, edtTaxCode, edtBankAcount, edtTotal00, edtLimit, edtTotal, edtGather})
        e->Text = "";
    edtMemo->Text = "";
    ClearPicked(edtAId);
    chkStop->Checked = false;
    cbCheckBill->Checked = false;
    cobpricekind->ItemIndex = 0;
    // An empty RecordID means there is nothing to fetch, and the form stays blank with both file
    // buttons hidden.
    if (RecordID.empty() || !FetchRecord()) return;
    edtFullName->Text = Field("fullName");
    edtName->Text = Field("name");
    edtPersonCode->Text = Field("PersonCode");
    edtPy->Text = Field("Py");
    edtMemo->Text = Field("Memo");
    chkStop->Checked = FieldBool("deleted");
    edtAddress->Text = Field("Address");
    edtTelephone->Text = Field("Telephone");
    edtFax->Text = Field("Fax");
    edtPostCode->Text = Field("PostCode");
    edtrelation->Text = Field("relation");
    edtTaxCode->Text = Field("TaxCode");
    LoadPicked(edtAId, "AFullName", "AId");
    edtBankAcount->Text = Field("BankAcount");
    // A stored kind outside the list falls back to the first entry. For example, 3 selects the
    // fourth price for a client, but a supplier has only three entries and gets 0.
    const int kind = StrToIntLoose(Field("pricekind"));
    cobpricekind->ItemIndex = kind >= 0 && kind < cobpricekind->Items->Count() ? kind : 0;
    edtLimit->Text = FieldNumber(IsClient ? "YSlimit" : "YFlimit");
    LoadPicked(edtBid, "bFullName", "BID");
    // An add that was given a RecordID uses that record as a template. It stops here, so the
    // balances, the reconciliation settings and the payment time are not carried over, and the
    // file buttons stay hidden.
    if (Adding()) return;
    edtTotal00->Text = FieldNumber(IsClient ? "YSamount00" : "YFamount00");
    edtTotal->Text = FieldNumber(IsClient ? "YSamount" : "YFamount");
    edtGather->Text = Field("Gather");
    cbCheckDay->Text = Field("CheckDay");
    cbCheckBill->Checked = FieldBool("CheckBill");
    // The collection term is shown and kept, so that an edit does not
    // reset it.
    if (edtGatheringDate) edtGatheringDate->Text = FieldNumber("GatheringDate");
    btnAnnex->Visible = true;
    btnLinkMan->Visible = true;
}

bool TfrmBaseUnit::checkDayOk()
{
    if (IsValidCheckDay(cbCheckDay->Text)) return true;
    Info("对帐日期为无效值！");
    return false;
}

// Returns false as soon as a check fails, before anything is sent. After that the result is
// whatever ReportResult makes of the procedure's code.
bool TfrmBaseUnit::SaveRecord()
{
    if (!CheckInput()) return false;
    const std::string py = QuickCode();
    // The sides differ in order: a client's bad day stops the save before the short name is
    // defaulted, a supplier's only afterwards.
    if (IsClient) {
        if (!checkDayOk()) return false;
        DefaultShortName(edtName);
    } else {
        DefaultShortName(edtName);
        if (!checkDayOk()) return false;
    }
    // An empty day passes the check, so it is turned into "0" here and the procedure receives a
    // number.
    if (std::string(cbCheckDay->Text).empty()) cbCheckDay->Text = "0";
    auto t = [](const TSLabelBtnEdit* e) { return Variant(std::string(e->Text)); };
    const Variant opening(BoxNumber(edtTotal00)), limit(BoxNumber(edtLimit));
    // Names and values are parallel lists paired by position. These 27 names are common to both
    // sides, and each branch below appends two more.
    std::vector<std::string> names{"@kind", "@ID", "@Parid", "@FullName", "@Name", "@PersonCode", "@Address",
                                   "@Telephone", "@PostCode", "@relation", "@TaxCode", "@BankAcount", "@deleted",
                                   "@YSamount00", "@YFamount00", "@Memo", "@Py", "@isclient", "@AId", "@fax",
                                   "@pricekind", "@YSlimit", "@YFlimit", "@GatheringDate", "@CheckBill", "@CheckDay",
                                   "@Gather"};
    // These 13 values cover the names up to @deleted. Each branch adds 16, which gives 29 for 29
    // names; a parameter added to one list needs its value at the same position in both branches.
    std::vector<Variant> values{Variant(ModeText()), Variant(Adding() ? std::string() : RecordID), Variant(ParentID),
                                t(edtFullName), t(edtName), t(edtPersonCode), t(edtAddress), t(edtTelephone),
                                t(edtPostCode), t(edtrelation), t(edtTaxCode), t(edtBankAcount),
                                Variant(chkStop->Checked ? 1 : 0)};
    // A client fills the @YS amounts and sends zero for the @YF ones; the supplier branch does the
    // reverse and sends "0" as the collection term.
    if (IsClient) {
        values.insert(values.end(), {opening, Variant(0), Variant(std::string(edtMemo->Text)), Variant(py), Variant(1),
                                     Variant(std::string(edtAId->Typeid)), t(edtFax),
                                     Variant(std::to_string(int(cobpricekind->ItemIndex))), limit, Variant("0"),
                                     Variant(BoxNumber(edtGatheringDate)), Variant(cbCheckBill->Checked ? 1 : 0),
                                     Variant(std::string(cbCheckDay->Text)), t(edtGather),
                                     Variant(std::string(edtBid->Typeid)), Variant("")});
        // The last two names come in a different order on each side, and the last two values of
        // each branch follow that order.
        names.insert(names.end(), {"@Bid", "@Msg"});
    } else {
        values.insert(values.end(), {Variant(0), opening, Variant(std::string(edtMemo->Text)), Variant(py), Variant(0),
                                     Variant(std::string(edtAId->Typeid)), t(edtFax),
                                     Variant(std::to_string(int(cobpricekind->ItemIndex))), Variant("0"), limit,
                                     Variant("0"), Variant(bool(cbCheckBill->Checked)),
                                     Variant(std::string(cbCheckDay->Text)), t(edtGather), Variant(""),
                                     Variant(std::string(edtBid->Typeid))});
        names.insert(names.end(), {"@Msg", "@Bid"});
    }
    std::string msg;
    const int code = Execute("d_BAS_InsertU;1", names, values, Adding(), msg);
    return ReportResult(code, msg);
}

void OpenBaseU(const std::string& recordId, const std::string& parentId, char mode)
{
    // SetIds has to precede LoadRecord, which looks at RecordID to decide whether to fetch.
    auto dlg = std::make_unique<TfrmBaseU>(nullptr, mode);
    dlg->SetDialogTitle("供应商");
    dlg->LoadRights();
    dlg->SetIds(recordId, parentId);
    dlg->LoadRecord();
    dlg->ApplyMode();
    dlg->ShowModal();
}
