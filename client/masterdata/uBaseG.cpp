/*
 * Builds, fills and saves the goods dialog. OpenBaseG creates the form, hands it the ids, loads it
 * and shows it. LoadRecord puts the fetched fields into the boxes made by the constructor, and
 * SaveRecord checks those boxes and sends their contents to d_BAS_insertG. Between load and save
 * the values live in the boxes alone, so a new field needs a line in all three methods.
 */
#include "uBaseG.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "uMsgDlg.h"

#include "StrUtils.h"

#include <memory>

// The sizes depend on each other: a 544 wide group box with 8 on either side makes the 560 passed
// to BuildCommon, and gbMain ends at 204, 4 above gbExtra.
TfrmBaseG::TfrmBaseG(TComponent* AOwner, char mode) : TfrmBaseRecord(AOwner, mode, 'G')
{
    DeletedMessage = "该商品已被删除";
    Caption = "商品信息";
    BuildCommon(560, 460);
    auto* main = new TSGroupBox(this);
    main->Name = "gbMain";
    main->Parent = MainPanle;
    main->Caption = "主要信息";
    main->SetBounds(8, 4, 544, 200);
    auto* extra = new TSGroupBox(this);
    extra->Name = "gbExtra";
    extra->Parent = MainPanle;
    extra->Caption = "附加信息";
    extra->SetBounds(8, 208, 544, 152);

    // Left edges and widths of the two columns; rows are 26 apart. A box across both is 450 wide,
    // since 80 + 450 = 350 + 180 = 530.
    const int l1 = 80, l2 = 350, w1 = 180, w2 = 180;
    edtFullName = MakeEdit(main, "edtFullName", "商品全名", l1, 20, 450, 66);
    edtPersonCode = MakeEdit(main, "edtPersonCode", "商品编号", l1, 46, w1, 50);
    edtName = MakeEdit(main, "edtName", "简名", l2, 46, w2, 30);
    edtPy = MakeEdit(main, "edtPy", "拼音码", l1, 72, w1, 66);
    edtType = MakeEdit(main, "edtType", "型号", l2, 72, w2, 100);
    edtStandard = MakeEdit(main, "edtStandard", "规格", l1, 98, w1, 100);
    edtArea = MakeEdit(main, "edtArea", "产地", l2, 98, w2, 30);
    edtUnit1 = MakeEdit(main, "edtUnit1", "单位", l1, 124, w1, 8);
    edtUnit2 = MakeEdit(main, "edtUnit2", "辅助单位", l2, 124, w2, 8);
    edtUnitRate1 = MakeEdit(main, "edtUnitRate1", "单位关系", l1, 150, w1, 0, dtDouble);
    edtUId = MakePicker(main, "edtUId", "默认供应商", l2, 150, w2, bPtype);
    edtBrand = MakePicker(main, "edtBrand", "品牌", l1, 176, w1, bBrand);
    // The position in this list is the stored value: LoadRecord selects by costKind and SaveRecord
    // sends ItemIndex, so reordering the items would change the meaning of saved records.
    edtcostKind = MakeCombo(main, "edtcostKind", "成本模式", l2, 176, w2,
                            {"加权平均法", "先进先出法", "后进先出法", "手工指定法"});
    // Hidden, yet still loaded and sent, so an edit hands back the stored method.
    edtcostKind->Visible = false;

    auto price = [&](const char* name, const char* caption, int left, int top) {
        TSLabelBtnEdit* e = MakeEdit(extra, name, caption, left, top, 180, 0, dtPrice);
        e->CheckNegative = true;
        e->MinValue = 0;
        return e;
    };
    edtPrice1 = price("edtPrice1", "一级批发价", l1, 20);
    edtPrice2 = price("edtPrice2", "二级批发价", l2, 20);
    edtPrice3 = price("edtPrice3", "三级批发价", l1, 46);
    edtPrice = price("edtPrice", "零售价", l2, 46);
    edtSafeDay = MakeEdit(extra, "edtSafeDay", "安全库存天数", l1, 72, w1, 0, dtInteger);
    edtBarCode = MakeEdit(extra, "edtBarCode", "条码", l2, 72, w2, 100);
    edtMemo = MakeMemo(extra, "edtMemo", "备注", l1, 98, 450, 44, 250);
}

void TfrmBaseG::LoadRecord()
{
    SetDialogTitle("商品");
    for (TSLabelBtnEdit* e : {edtFullName, edtBarCode, edtPrice3, edtPrice1, edtPy, edtArea, edtUnit2, edtStandard,
                              edtName, edtPersonCode, edtType, edtUnit1, edtPrice, edtPrice2})
        e->Text = "";
    ClearPicked(edtUId);
    edtSafeDay->Text = "0";
    // A relation of 1 lets a new record with two units pass the check in SaveRecord.
    edtUnitRate1->Text = "1";
    edtcostKind->ItemIndex = 0;
    // With no id, or when the fetch fails, the dialog keeps the defaults set above.
    if (RecordID.empty() || !FetchRecord()) return;
    edtFullName->Text = Field("fullName");
    edtPersonCode->Text = Field("PersonCode");
    edtName->Text = Field("Name");
    // An add can also carry an id: the list passes its selected row, whose fields then serve as a
    // template. The quick code of that row is not copied.
    if (!Adding()) edtPy->Text = Field("Py");
    edtType->Text = Field("Type");
    edtStandard->Text = Field("Standard");
    edtArea->Text = Field("Area");
    edtUnit1->Text = Field("Unit1");
    edtUnit2->Text = Field("Unit2");
    edtUnitRate1->Text = FieldNumber("UnitRate1");
    LoadPicked(edtUId, "uFullName", "UID");
    LoadPicked(edtBrand, "bFullName", "BrandId");
    // A stored 2 selects 后进先出法; a value outside 0 to 3, such as 4, falls back to 0, and the next
    // save writes that 0.
    const int cost = StrToIntLoose(Field("costKind"));
    edtcostKind->ItemIndex = cost >= 0 && cost < 4 ? cost : 0;
    edtPrice1->Text = FieldNumber("Price1");
    edtPrice2->Text = FieldNumber("Price2");
    edtPrice3->Text = FieldNumber("Price3");
    edtPrice->Text = FieldNumber("RetailPrice");
    edtSafeDay->Text = FieldNumber("SafeDay");
    edtBarCode->Text = Field("BarCode");
    edtMemo->Text = Field("Memo");
    chkStop->Checked = FieldBool("deleted");
}

bool TfrmBaseG::SaveRecord()
{
    if (!CheckInput()) return false;
    DefaultShortName(edtName);
    // The relation matters only when both units are filled in: two units with 0 stop the save, one
    // unit with 0 passes.
    if (!Trim(std::string(edtUnit1->Text)).empty() && !Trim(std::string(edtUnit2->Text)).empty() &&
        BoxNumber(edtUnitRate1) <= 0) {
        Info("单位关系不能为0，请输入单位关系!");
        edtUnitRate1->SetFocus();
        return false;
    }
    const std::string py = QuickCode();
    std::string msg;
    // Names and values are matched by position, 28 of each, so add or move them in pairs. An add
    // sends an empty @ID even if RecordID holds the template row. The supplier and brand go as the
    // picker's Typeid, not as the text shown.
    const int code = Execute(
        "d_BAS_insertG;1",
        {"@kind", "@ID", "@Parid", "@FullName", "@Uid", "@Name", "@PersonCode", "@Standard", "@Type", "@Area",
         "@Unit1", "@Unit2", "@UnitRate1", "@price1", "@price2", "@price3", "@price4", "@CostKind", "@Memo", "@py",
         "@BarCode", "@RetailPrice", "@price5", "@deleted", "@LowSalePrice", "@Safeday", "@Msg", "@BrandId"},
        {Variant(ModeText()), Variant(Adding() ? std::string() : RecordID), Variant(ParentID),
         Variant(std::string(edtFullName->Text)), Variant(std::string(edtUId->Typeid)),
         Variant(std::string(edtName->Text)), Variant(std::string(edtPersonCode->Text)),
         Variant(std::string(edtStandard->Text)), Variant(std::string(edtType->Text)),
         Variant(std::string(edtArea->Text)), Variant(std::string(edtUnit1->Text)),
         Variant(std::string(edtUnit2->Text)), Variant(BoxNumber(edtUnitRate1)), Variant(BoxNumber(edtPrice1)),
         Variant(BoxNumber(edtPrice2)), Variant(BoxNumber(edtPrice3)), Variant(0), Variant(int(edtcostKind->ItemIndex)),
         Variant(std::string(edtMemo->Text)), Variant(py), Variant(std::string(edtBarCode->Text)),
         Variant(BoxNumber(edtPrice)), Variant(0), Variant(chkStop->Checked ? 1 : 0), Variant(0),
         Variant(BoxNumber(edtSafeDay)), Variant(""), Variant(std::string(edtBrand->Typeid))},
        Adding(), msg);
    return ReportResult(code, msg);
}

void OpenBaseG(const std::string& recordId, const std::string& parentId, char mode)
{
    auto dlg = std::make_unique<TfrmBaseG>(nullptr, mode);
    // The ids must be set before LoadRecord, which tests RecordID to decide whether to fetch.
    dlg->SetIds(recordId, parentId);
    dlg->LoadRecord();
    dlg->BindParamControls(0);
    dlg->ApplyMode();
    dlg->ShowModal();
}
