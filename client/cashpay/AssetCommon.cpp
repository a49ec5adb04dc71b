/*
 * Shared helpers for the asset forms: tool buttons, message boxes, field reading and calls to the
 * asset procedures. AssetDisDo, AssetDecDo, AssetDeleteChange and AssetDeleteCard only build a
 * parameter list and pass it to AssetExecute, which runs the procedure and gathers return code,
 * message and id in one AssetCallResult. Nothing here shows an error from such a call; the caller
 * has to look at the result.
 */
#include "AssetCommon.h"

#include "uClientDataSet.h"
#include "uMDIParent.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

namespace karst::assets {

TKarstTButton* AssetToolButton(TfrmMDIParent* f, const char* name, const char* caption, int tag, TBtnType type)
{
    auto* b = new TKarstTButton(f);
    b->Name = name;
    b->Parent = f->ToolBar;
    // With tbtNone the button keeps the type it was created with.
    if (type != tbtNone)
        b->BtnType = type;
    // Switched off before the caption is set, so that the given text is the one used.
    b->DefaultCaption = false;
    b->Caption = caption;
    b->Tag = tag;
    return b;
}

void AssetInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

bool AssetConfirm(const std::string& text)
{
    // Only OK counts as consent; any other way out of the box gives false.
    return ShowMsgDlg(text, "提示", mkInformation, {mbOK, mbCancel}) == mrOk;
}

std::string AssetField(TClientDataSet* ds, const char* name)
{
    // A null dataset, a missing field and a null value all end as an empty text, so callers cannot
    // tell them apart.
    TField* f = ds ? ds->FindField(name) : nullptr;
    return f && !f->IsNull() ? f->AsString() : std::string();
}

AssetCallResult AssetExecute(const std::string& proc, const TProcNames& names, const TProcValues& values)
{
    TParams out;
    AssetCallResult r;
    // Names and values pair up by position, so both lists need the same length and order.
    r.rc = DmExecuteProc(proc, names, values, &out);
    if (const TParam* p = out.FindParam("@Msg"))
        r.msg = p->AsString();
    // An empty or null id becomes 0; if the parameter is absent, r.id is left as it was created.
    if (const TParam* p = out.FindParam("@ID"))
        r.id = p->Value().isEmptyOrNull() ? 0 : p->Value().toInt64();
    return r;
}

AssetCallResult AssetDisDo(char kind, int period, long long id, const std::string& eid, const std::string& date)
{
    return AssetExecute("d_GD_CapitalDisDo;1", {"@ckind", "@Period", "@Id", "@Eid", "@Date", "@Msg"},
                        {Variant(std::string(1, kind)), Variant(period), Variant(id), Variant(eid), Variant(date),
                         Variant("")});
}

AssetCallResult AssetDecDo(char kind, long long cid, const std::string& date, long long way, const std::string& memo)
{
    // The way goes into @AddDec. Period and operator are not arguments but come from the session's
    // CurrentPeriod and OperatorID.
    return AssetExecute("D_GD_CaptialDecDo;1",
                        {"@cKind", "@Cid", "@Date", "@ClearIn", "@AddDec", "@ClearOut", "@Memo", "@period", "@Eid",
                         "@Msg"},
                        {Variant(std::string(1, kind)), Variant(cid), Variant(date), Variant(0), Variant(way), Variant(0),
                         Variant(memo), Variant(CurrentPeriod), Variant(OperatorID), Variant("")});
}

AssetCallResult AssetDeleteChange(char kind, long long id)
{
    // Only the kind, the id and the current period carry data. The other slots are blanks, with
    // 0.0 for amounts and rates, and must stay one for one with the 20 names.
    return AssetExecute("d_GD_CaptialChangeDo;1",
                        {"@ckind", "@ID", "@Cid", "@DID", "@EID", "@State", "@OriAmount", "@Prerate", "@Prevalue",
                         "@DisKind", "@Premonth", "@MonthRate", "@MonthAmount", "@Bid", "@IsList", "@LessFix",
                         "@Period", "@Date", "@Place", "@Msg"},
                        {Variant(std::string(1, kind)), Variant(id), Variant(0), Variant(""), Variant(""), Variant(0),
                         Variant(0.0), Variant(0.0), Variant(0.0), Variant(""), Variant(0), Variant(0.0), Variant(0.0),
                         Variant(""), Variant(0), Variant(0.0), Variant(CurrentPeriod), Variant(""), Variant(""),
                         Variant("")});
}

AssetCallResult AssetDeleteCard(long long id)
{
    TProcNames names = {"@szType", "@ID", "@PerSoncode", "@Date", "@Fullname", "@FixType", "@Stand", "@DID",
                        "@AddDec", "@State", "@OriAmount", "@AddUPAMount", "@Netvalue", "@Prerate", "@Prevalue",
                        "@DisKind", "@Premonth", "@Evermonth", "@WorkUnite", "@MonthRate", "@MonthAmount", "@Bid",
                        "@place", "@IsList", "@LessFix", "@EID", "@Operator", "@Msg"};
    // Mode D with the id is all the data sent; the remaining 26 values are blanks that hold the
    // places of the names above. Adding or moving a name means doing the same here, or later
    // values slip into the wrong parameter.
    TProcValues values = {Variant("D"), Variant(id), Variant(""), Variant(""), Variant(""), Variant(0), Variant(""),
                          Variant(""), Variant(0), Variant(0), Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0),
                          Variant(0.0), Variant(""), Variant(0), Variant(0), Variant(""), Variant(0.0), Variant(0.0),
                          Variant(""), Variant(""), Variant(0), Variant(0.0), Variant(""), Variant(""), Variant("")};
    return AssetExecute("d_GD_AddCaptial;1", names, values);
}

} // namespace karst::assets
