// What the fixed-asset windows share: their tool buttons, the information
// box, field texts of a data set, and the calls of the asset procedures
// with the texts they return.
#pragma once

#include "KarstToolBar.h"
#include "uClientDM.h"

#include <string>

class TfrmMDIParent;
class TClientDataSet;

namespace karst::assets {

// A tool button on the window's tool bar; `tag` is the right it needs.
TKarstTButton* AssetToolButton(TfrmMDIParent* f, const char* name, const char* caption, int tag,
                               TBtnType type = tbtNone);

// Information box with OK.
void AssetInfo(const std::string& text);
// Question with OK and Cancel; true for OK.
bool AssetConfirm(const std::string& text);

// The field's text ("" when missing or Null).
std::string AssetField(TClientDataSet* ds, const char* name);

// A procedure call through DmExecuteProc with the returned "@Msg" (and
// "@ID", when the procedure has one).
struct AssetCallResult {
    int rc = 0;
    std::string msg;
    long long id = 0;
};
AssetCallResult AssetExecute(const std::string& proc, const TProcNames& names, const TProcValues& values);

// "d_GD_CapitalDisDo;1" with its six parameters.
AssetCallResult AssetDisDo(char kind, int period, long long id, const std::string& eid, const std::string& date);

// "D_GD_CaptialDecDo;1" with its ten parameters.
AssetCallResult AssetDecDo(char kind, long long cid, const std::string& date, long long way, const std::string& memo);

// "d_GD_CaptialChangeDo;1" deleting the record `id` of a history of `kind`.
AssetCallResult AssetDeleteChange(char kind, long long id);

// "d_GD_AddCaptial;1" deleting the card `id`.
AssetCallResult AssetDeleteCard(long long id);

} // namespace karst::assets
