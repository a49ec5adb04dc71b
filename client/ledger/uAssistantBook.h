// The auxiliary books 辅助账: one account split by department, client,
// supplier or salesman, walked group by group or as one list, and the
// line-by-line book of one record.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TParamsList;

// The own condition kind of a grouping kind ('D', 'C', 'P', 'E').
int AssistantOwnTerm(char kind);
// The unit sent as @UId: the client, else the supplier, else (department
// and salesman books) the trading unit the condition line shows.
std::string AssistantUnit(const TParamsList& conditions);

class TfrmAssistantBook : public TfrmMDIParent {
public:
    TfrmAssistantBook(TComponent* AOwner, char kind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* tbtUp = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    std::string ParentId = "00000";
    char ListMode = '0';
    std::string BaseTitle;

    void LoadBook();
    void RowDblClick();
    void UpClick();
    // Switches between the tree and the list; `choice` answers the 本类/全部
    // question on a group row (1 本类列表, 2 全部列表, 0 cancel).
    void ToggleList(int choice);
    void DetailClick();
};

class TfrmAssistantBookDetail : public TfrmMDIParent {
public:
    TfrmAssistantBookDetail(TComponent* AOwner, char kind, const TParamsList& conditions);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtVoucher = nullptr;
    TKarstTButton* tbtClose = nullptr;
    void LoadDetail(const std::string& openingText, const std::string& directionText);
    bool OpenVoucherOfRow();
};

TfrmAssistantBook* OpenAssistantBook(char kind = 0, const TParamsList* conditions = nullptr);
TfrmAssistantBookDetail* OpenAssistantBookDetail(const TParamsList& conditions, char kind, const std::string& openingText,
                                                 const std::string& directionText, bool canPrint = true);
