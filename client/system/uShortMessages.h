// 短消息管理: the list of the operator's sent and received messages between
// two dates, filtered by direction, with view, write, delete and a new
// query.
#pragma once
#include "uMDIParent.h"

class TStringKarstGrid;

class TfrmShortMessages : public TfrmMDIParent {
public:
    explicit TfrmShortMessages(TComponent* AOwner);

    enum { ColFix = 0, ColSendTime, ColPFullName, ColRFullName, ColData, ColFileName1, ColId, ColPEid, ColREid,
           ColStatus, ColFileId, ColumnCount };

    TKarstTButton* tbtView = nullptr;
    TKarstTButton* tbtSend = nullptr;
    TKarstTButton* tbtDelete = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TComboBox* cbDirection = nullptr;   // 消息方向
    TStringKarstGrid* sgList = nullptr;

    // Reads the messages for the conditions and fills the grid.
    void LoadMessages();
    // Fills the grid from the data set under the direction's filter.
    void FillGrid();
    void DirectionChange();
    void ViewClick();
    void DeleteClick();
    void QueryClick();
};

// Opens the list after its condition box; nothing opens when it is cancelled.
void OpenShortMessages();
