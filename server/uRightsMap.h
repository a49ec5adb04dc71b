// The one table of what each call of a client needs: for every stored
// procedure, bill save, voucher save, maintenance method and provider, the
// function right (the function's name as the menu and the rights window
// keep it in d_MenuList.OnClick) that the client checks before it makes
// the same call; and for every table, who may write it with a text of the
// client's own. The server decides every call of an operator who does not
// hold every right by this table (uRights.h reads the rights).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a procedure needs.
struct TProcedureNeed {
    enum Kind {
        Open,         // every logged-in operator (look-ups every window needs)
        AnyOf,        // one of `functions`
        ServerOnly,   // the server calls it itself (inside a save); never a client
        Special,      // decided by its arguments (see uRights.cpp)
    };
    Kind kind = AnyOf;
    std::vector<std::string_view> functions;
    bool writes = false;          // a call that writes: it leaves a line in the trail
    bool changesRights = false;   // it changes groups, operators or rights
};

// The need of a procedure by its normalised name (upper case, without ";1");
// null when the table does not name it (then only an operator with every
// right may call it).
const TProcedureNeed* ProcedureNeedOf(std::string_view key);

// The writing modes of a procedure that serves the reads of a whole area
// and the writes of one of its functions: a call whose mode (the first
// character of the argument `modeParam`, without regard to case) is one of
// `modes` needs one of `functions` besides the procedure's own need, and
// leaves a line in the trail; the other modes read. A procedure whose mode
// is a number gives `numbers` instead (the argument as the procedure reads
// it), with `modes` empty: its modes share their first digits (1, 11, 12).
// A procedure that writes the records of several windows by a kind
// argument names it in `kindParam`: the need then holds only for a call
// whose kind (first character, without regard to case) is one of `kinds`.
// A writing mode that is one button of its window needs that button's
// `detail` of the function as well (0: the function alone).
struct TModeNeed {
    std::string_view modeParam;
    std::string_view modes;
    std::vector<std::string_view> functions;
    std::vector<long long> numbers = {};
    std::string_view kindParam = {};
    std::string_view kinds = {};
    int detail = 0;
};
// The writing modes of a procedure by its normalised name; null when it has
// none of its own.
const std::vector<TModeNeed>* ProcedureModeNeedsOf(std::string_view key);

// The argument of a procedure that names the operator doing its step, the
// one it records as maker, auditor, cashier, marker or poster: in a call of
// one of its recording modes (the number modes `numbers` of `modeParam`;
// every call when `modeParam` is empty) it must be the operator logged in,
// or empty. Arguments naming a handler chosen on the document (经手人) are
// no such argument.
struct TOperatorArg {
    std::string_view param;
    std::string_view modeParam = {};
    std::vector<long long> numbers = {};
    // Whether a client text may name the procedure (its arguments are then
    // checked as a call's).
    bool namedInTexts = false;
    // Whether a call that names no one is made in the name of the operator
    // logged in (the procedure would otherwise record someone else).
    bool loginWhenUnnamed = false;
};
// The operator argument of a procedure by its normalised name; null when it
// has none.
const TOperatorArg* OperatorArgOf(std::string_view key);

// A procedure that serves purchases and sales alike: a call on one side
// (decided by its arguments, uRDBRights.cpp) needs one of that side's
// functions besides the procedure's own need, so that holding the sales'
// function does not open the purchases' (or the other way round).
struct TSideNeed {
    std::vector<std::string_view> purchases;
    std::vector<std::string_view> sales;
};
// The sides of a procedure by its normalised name; null when it has none.
const TSideNeed* ProcedureSidesOf(std::string_view key);

// The functions any one of which opens a maintenance method (by dispatch
// number): those the client checks before the windows that make the call;
// empty when it needs none of its own (the login gate decides it).
const std::vector<std::string_view>& MaintenanceFunctionsOf(int dispId);

// Who may write a table with a client text.
struct TTableRule {
    enum Kind {
        Derived,      // the books' derived tables: only the server's procedures
        Procedures,   // options whose changes the server's procedures check: only those
        Rights,       // groups, operators, rights: only with 权限管理
        AnyOf,        // an operator holding one of `functions`
        Open,         // every logged-in operator
    };
    Kind kind = AnyOf;
    std::vector<std::string_view> functions;
    // An AnyOf refusal names the table, not the first of `functions` (the
    // bill tables, which every bill type's function writes).
    bool refusalNamesTable = false;
};
// The rule of a table (name compared without regard to case); null for a
// table no client window writes: only an operator with every right may.
const TTableRule* TableRuleOf(std::string_view table);

// The function that keeps an option value of d_Set_Systemdata (empty: every
// operator keeps it, as the query dates of his windows).
std::string_view SystemValueFunctionOf(std::string_view name);
// The option value of the automatic backup's date, which the server decides
// by the backup itself (TKarstServer::checkAutomaticBackupDate).
inline constexpr std::string_view AutomaticBackupDateName = "BackDate";

// The result columns and output parameters ("@name") of a call of a
// procedure that hold costs: Null for an operator without 成本查看. arg
// gives a parameter of the call as text (empty when not passed): some books
// show costs in some of their kinds only. A name ending in "*" stands for
// every column whose name begins with the rest; "column/field=value" for
// the column in the rows whose field holds the value only.
std::vector<std::string_view> CostColumnsOf(std::string_view key,
                                           const std::function<std::string(std::string_view)>& arg);
// Whether a column of the table may hold a cost or a secret at all.
bool IsProtectedColumnTable(std::string_view table);
// Whether the column holds a cost (read as Null without 成本查看).
bool IsCostColumn(std::string_view table, std::string_view column);
// The functions whose holders read a column of each employee's pay (any one
// of them; Null to everyone else), or null when the column holds no pay.
const std::vector<std::string_view>* PayColumnFunctions(std::string_view table, std::string_view column);
// The result columns of a call of a procedure that hold an employee's pay,
// each with the functions whose holders read it (Null to everyone else).
struct TPayColumn {
    std::string_view column;
    const std::vector<std::string_view>* functions;
};
std::vector<TPayColumn> PayResultColumnsOf(std::string_view key, const std::function<std::string(std::string_view)>& arg);
// Whether the column holds a password hash or a short message (never readable
// by a client text).
bool IsSecretColumn(std::string_view table, std::string_view column);

// The names of rights that are not functions of the menu.
inline constexpr std::string_view RightsAdminFunction = "权限管理";
inline constexpr std::string_view CostViewFunction = "成本查看";
inline constexpr std::string_view OthersDraftsFunction = "允许修改他人草稿";
inline constexpr std::string_view VoucherFunction = "凭证录入";
inline constexpr std::string_view EventLogFunction = "系统日志";
inline constexpr std::string_view BillReviewSetFunction = "单据审核设置";
// The overdue list, whose 取消报警 clears a posted sale's due date.
inline constexpr std::string_view OverdueListFunction = "超期应收款";
// The refusal of a client text writing the operators' table by an operator
// who is no chief accountant: that table holds the passwords and the chief
// accountant's mark, which only a chief accountant clears or gives.
inline constexpr std::string_view OperatorTableRightText = "只有会计主管才能改写操作员的密码和会计主管标记！";
// The detail rights of a base record's function: those of the buttons of
// its list (增加同级, 修改, 删除, 增加下级).
inline constexpr int AddRecordDetail = 1;
inline constexpr int EditRecordDetail = 2;
inline constexpr int DeleteRecordDetail = 3;
inline constexpr int AddChildRecordDetail = 4;
// The function of the base records of a list kind letter (G, A, D, E, U,
// C, S, T, B, P and the fixed-asset lists 1 to 3); empty for another.
std::string_view BaseKindFunction(char kind);
// The function of a statement by its kind letter (B, G, C, as its formula
// set 1, 2, 3 and its archives keep it); empty for another.
std::string_view StatementFunction(char kind);
// The list kind letter of the records whose files d_File keeps under the
// kind `kind` (their table's name: d_Employee, d_Department, d_Supplier,
// d_Client); '\0' for another.
char FileOwnerKind(std::string_view kind);
// The detail rights of a bill function, and of the voucher window, the
// server checks (character k of the rights text).
inline constexpr int SaveBillDetail = 1;      // 保存单据
inline constexpr int DeleteVoucherDetail = 2; // 删除凭证 (the voucher window's)
inline constexpr int RedBillDetail = 3;       // 红冲单据, 红冲凭证
