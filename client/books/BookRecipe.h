// What every book window of the stock books shares: tool buttons, hidden
// condition terms for a drill-down, the tree walk (parent of a level, when
// 上一级 is enabled), the choice between a partial and a full list, and
// opening the bill of a row.
#pragma once

#include "KarstToolBar.h"
#include "ParamsList.h"

#include <functional>
#include <memory>
#include <string>

class TfrmMDIParent;
class TColumns;
class TVibGrid;
class TKarstkPanel;
class TSCheckBox;
class TSLabelBtnEdit;

namespace karst::books {

// Condition kinds the books hand each other.
inline constexpr int TermGoods = 3;
inline constexpr int TermStock = 9;
inline constexpr int TermDateBegin = 18;
inline constexpr int TermDateEnd = 19;

// A tool button on the window's tool bar.
TKarstTButton* ToolButton(TfrmMDIParent* f, const char* name, const char* caption, int tag,
                          TBtnType type = tbtNone);

// A strip along the top of the window's main panel for check boxes.
TKarstkPanel* AddCheckStrip(TfrmMDIParent* f);
// A check box on such a strip, `left` from its side, 3 from its top.
TSCheckBox* AddStripCheckBox(TfrmMDIParent* f, TKarstkPanel* strip, const char* name, const std::string& caption, int left,
                             int width, bool checked);

// Adds a hidden term (kind, caption, shown text, value), replacing the
// value and text of a term of that kind already present.
void AddHiddenTerm(TParamsList& list, int kind, const std::string& caption, const std::string& text,
                   const std::string& value);
// A new list with the goods and warehouse of a row as hidden terms.
std::unique_ptr<TParamsList> GoodsStockTerms(const std::string& goodsName, const std::string& goodsId,
                                             const std::string& stockName, const std::string& stockId);

// The parent tree id ("00000" for a first-level id).
std::string ParentOf(const std::string& id);
// 上一级 is enabled while the level is below the top: longer than four
// characters and not "00000".
bool CanGoUp(const std::string& id);

enum class ListScope { Cancelled, Part, All };
// The choice between the two lists: `partText` and `allText` as offered.
ListScope ChooseListScope(const std::string& title, const std::string& partText, const std::string& allText);
// The refusal of a partial list on a goods row.
inline constexpr const char* OnlyClassListMessage = "只能对一类进行部分列表！";

// The column model's default decimals: the session's digit counts of
// quantities, prices and amounts.
void SessionDigits(TColumns& columns);

// Information box with OK, the books' way of telling the operator.
void BookInfo(const std::string& text);

// The current row's cell, trimmed; empty outside the data rows.
std::string RowCell(const TVibGrid* grid, const char* field);

// Opens the bill of a row through the dispatcher; rows without a bill id
// do nothing. True when a bill was asked for.
bool OpenBillOfRow(int bilId);

// The goods stock detail ledger through the dispatcher (which checks the
// operator's right for it) with a condition list.
void OpenDetailLedgerByCaption(TParamsList* list);

// A book's picker box for one record (a warehouse): only a pick changes the
// record, typing does not, so leaving the box names again the record picked.
// `changed` runs on every change of the box with the record's id. Gives the
// name of the record picked.
std::function<std::string()> FollowPickedRecord(TSLabelBtnEdit* box,
                                                std::function<void(const std::string& id)> changed);

} // namespace karst::books
