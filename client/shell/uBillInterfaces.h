// The bill, voucher and print types that the data module and the module
// dispatcher use but that the documents, ledger and print subsystems fill
// in. The data module reads only what is declared here; the subsystems
// derive their header and line objects from these classes.
#pragma once

#include "platform/data/DataPacket.h"

#include <string>

// Bill header. The text it renders is the header text of the server's
// SaveBil: for a new bill, and always for the modes 'O' and 'S', one batch
// that inserts the bill's index row (so that the identity read right after
// it is the new bill id); for a draft saved again (mode 'D', BilId above 0)
// an UPDATE of the stored row.
class TTitleData {
public:
    virtual ~TTitleData() = default;
    int BilId = 0;            // 0 for a bill not stored yet
    bool CopyFlag = false;    // save as new: a posted bill saved again as a new draft
    // Mode 'D' draft, 'O' order, 'S' post.
    virtual void GetStrTitle(char mode, std::string& out) const = 0;
};

// Bill lines: one INSERT per line (into d_OrderDetail or the staging table
// d_BakDly) with "#Bilid#" where the new bill id belongs; for a draft saved
// again preceded by a DELETE of its old lines.
class TBilColumns {
public:
    virtual ~TBilColumns() = default;
    virtual void GetStrDetail(char mode, std::string& out) const = 0;
};

// Voucher header: always an insert into d_CW_Bilndx, also for a changed
// voucher, so that the identity read after it is the new voucher id.
class TTitleCount {
public:
    virtual ~TTitleCount() = default;
    virtual void GetStrTitle(std::string& out) const = 0;
};

// Voucher lines: one insert into d_cw_BakDly per line with "#Bilid#" as BilId.
class TAccounCols {
public:
    virtual ~TAccounCols() = default;
    virtual void GetStrDetail(std::string& out) const = 0;
};

// The numbering record of a bill type.
struct TBills {
    int BilType = 0;
    std::string numberhead;   // the bill prefix
    std::string FormatStr;    // the number pattern: tokens separated by carriage returns
    // The rest of the bill type's row, read by the bill windows.
    std::string Name;         // the bill type's name (the window title)
    std::string Summary;      // the summary template
    int Inputn = 0;           // review levels
    std::string InputName1, InputName2, InputName3, InputName4, InputName5;
};

// The two exports of the report library that the print-data builder calls
// (window handle of the caller, header packet, body packet, report name
// [, mode: 0 preview, 1 print]). The packets are only read.
using TRunPrint = int (*)(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                          const char* reportName);
using TRunPriveFrm = int (*)(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                             const char* reportName, unsigned char mode);
