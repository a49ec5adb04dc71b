// What the piece-rate windows share: the procedure calls, tool buttons,
// the message boxes, the failure texts of the result codes, the work-class
// and work-order drop-down lists, the period check of a production date,
// and the build the program runs as.
#pragma once

#include "KarstToolBar.h"
#include "uClientDM.h"

#include <map>
#include <string>

class TfrmMDIParent;
class TfrmDialogParent;
class TSCustomLabelComBox;
class TClientDataSet;

namespace karst::cashpay {

// "d_Gz_PieceRate;1" with its nine parameters in order.
int PieceRateCall(const char* mode, int id, const std::string& eid, const std::string& begin, const std::string& end,
                  const std::string& date, int oid, double num, double amount, TClientDataSet* ds = nullptr);

// A tool button on a list window's tool bar.
TKarstTButton* PieceRateButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type = tbtNone);

// The dialog's 确定 and 取消 buttons ("btnOk", "btnCancel") on its bottom
// panel, `left` and `left` + 90 from its side.
void PieceRateOkCancel(TfrmDialogParent* f, int left, TSBitbtn*& ok, TSBitbtn*& cancel);

// Information box with OK; a Yes/No question (true on Yes).
void PieceRateInfo(const std::string& text);
bool PieceRateAsk(const std::string& text);

// The text of a refusal: `known` maps result codes to their messages; any
// other negative result is a refusal "数据操作失败!(错误编码：n)"; results
// 0 and above are not refusals (empty text).
std::string PieceRateFailure(int rc, const std::map<int, std::string>& known);
// Shows the refusal, when there is one; true when `rc` is not a refusal.
bool PieceRateReport(int rc, const std::map<int, std::string>& known);

// The current record's field as trimmed text; empty when absent or null.
std::string PieceRateField(TClientDataSet* ds, const char* name);

// The work classes that have work orders, value 1 = class id.
void FillPieceRateClasses(TSCustomLabelComBox* box);
// The orders of the class selected in `classes`, ordered by code: value 1 =
// order id, value 2 = unit price. A class without orders leaves the list as
// it was; false then.
bool FillPieceRateOrders(TSCustomLabelComBox* classes, TSCustomLabelComBox* orders);
// Selects the item whose text is `text`; false when none is.
bool SelectPieceRateItem(TSCustomLabelComBox* box, const std::string& text);

// The production date: the login date when it lies in the period (text
// comparison, both ends included), else the period's first day.
std::string PieceRateDefaultDate(const std::string& begin, const std::string& end);
bool PieceRateDateInPeriod(const std::string& date, const std::string& begin, const std::string& end);
std::string PieceRateDateMessage(const std::string& begin, const std::string& end);

// The text of a quantity times a unit price (kind 'A', the amount) or of an
// amount over a unit price (kind 'N', the quantity), rounded as the decimal
// figure it comes to by hand: the binary product of 0.7 and 0.35 lies a
// hair below 0.245, which rounded as it stands paid 0.24 where the work is
// worth 0.25 (and the template lines, worked out by the server, say 0.25).
std::string PieceRateFigureText(char kind, double x);

// The second build of the client: the list read's return value 1 does not
// lock the period there. Set by the program at start.
void SetPieceRateSecondBuild(bool second);
bool PieceRateSecondBuild();

} // namespace karst::cashpay
