// The empty template: schema coverage, the rows the client and the
// procedures rely on, the administrator's password and the build itself.
#include "TemplateFixture.h"

#include "database/Passwords.h"
#include "platform/sql/Session.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>

using namespace karst::database;
using namespace karst::database::test;

namespace {

// Folds names so that the mixed spellings of the SQL texts meet in one form, such as BilID, BilId
// and Bilid, which all become "bilid". The copy taken by value is changed in place and returned.
std::string lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of Chinese names would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Tables and columns that the client's and the server's SQL texts name.
const std::vector<std::pair<std::string, std::vector<std::string>>> NamedColumns = {
    {"d_Bilndx", {"BilId", "Biltype", "BilType", "Date", "Number", "Summary", "Uid", "Eid", "Sid", "Sid2", "Period", "SourceBilid", "SourceBilType", "Did", "GatheringDate", "Custom1", "Custom2", "Custom3", "MEMO", "InputId", "InputId1", "InputId2", "InputId3", "InputId4", "BillType", "InvoceAmount", "Draft", "amount", "BilAmount", "BilID"}},
    {"d_Order", {"BilId", "BilType", "Date", "Number", "summary", "MEMO", "Uid", "Eid", "Sid", "Sid2", "period", "InputId", "draft", "orderover", "userover", "todate", "Custom1", "Custom2", "Custom3", "Custom4", "Custom5", "Did", "Amount"}},
    {"d_OrderDetail", {"BilId", "toNum", "Bid", "Uid", "Eid", "Sid2", "Sid", "Gid", "Num", "discount", "DiscountPrice", "costAmount", "costprice", "Blockno", "Block", "price", "Amount", "ProDate", "TaxPrice", "TaxAmount", "Memo", "date", "Kind", "period", "tax", "discountAmount", "Biltype", "Did", "costkind", "red", "unit", "taxtotal", "Custom1", "Custom2", "Custom3", "Custom4", "Custom5"}},
    {"d_BakDly", {"Bilid", "BilType", "Date", "Period", "Bid", "Uid", "Eid", "Sid", "Sid2", "Gid", "Red", "DID", "Custom1", "Custom2", "Custom3", "Custom4", "Custom5", "Block", "BlockNo", "ProDate", "CostKind", "unit", "Num", "Price", "Amount", "Discount", "DiscountPrice", "DiscountAmount", "CostAmount", "CostPrice", "Tax", "TaxPrice", "TaxAmount", "InvoceAmount", "Memo", "Kind", "SourceBilCode", "largess", "taxtotal", "debit", "Lend", "BilId"}},
    {"d_CW_Bilndx", {"Biltype", "Type", "SourceBilId", "Date", "summary", "counttype", "No", "period", "Red", "RedOld", "InPutId", "draft", "sheet", "Amount", "RedBilId", "BilId", "FlowLock", "MoneyflowId"}},
    {"d_cw_BakDly", {"BilId", "Bid", "Uid", "Eid", "Did", "Biltype", "DATE", "period", "readonly", "debit", "lend", "memo", "Amount", "DebitNum", "LendNum", "Kindtype"}},
    {"d_SystemCon", {"conid", "ConId", "stats", "Stats", "Name", "name", "PageId", "visible"}},
    {"d_MonthProc", {"period", "StartDate", "EndDate", "Period"}},
    {"d_Biltype", {"Biltype", "BilType", "Name", "FormatStr", "NumberHead", "SNMax", "numberhead", "Summary", "Inputn", "InputName1", "InputName2", "InputName3", "InputName4", "InputName5"}},
    {"d_stockGoods", {"Num", "Gid", "SId"}},
    {"d_menulist", {"Help", "OnClick"}},
    {"d_bursary", {"id", "ID", "sonnum", "FullName", "LendYe0", "DebitYe", "Lend0", "Debit0"}},
    {"d_cw_ralation", {"sysid", "namecn"}},
    {"d_File", {"Id", "Kind", "Topic", "Rec", "Memo", "FileName1", "File1"}},
    {"d_BilColumn", {"Biltype", "columnno", "ColumnNo", "columnorder", "fieldname", "columnname", "visible", "readonly", "required", "canset", "groupno", "display", "DispName", "Istitle", "ColWidth", "colWidth", "IsData", "DispTotal", "Datatype", "PVisible", "SVisible"}},
    {"d_billdaynumber", {"MaxNo"}},
    {"d_billmonthnumber", {"MaxNo"}},
    {"d_Group", {"Id", "Name", "SysId", "Memo"}},
    {"d_UserGroup", {"Eid", "GroupId"}},
    {"d_LoginUser", {"eid", "Password"}},
    {"d_MenuList", {"ModuleNo", "ParentNo", "Caption"}},
    {"d_MenuDetail", {"DetailNo", "Caption", "ModuleNo"}},
    {"d_Right", {"Detail", "GroupId", "ModuleNO"}},
    {"D_Biltype", {"Biltype", "Name", "Inputn", "Inputname1", "Inputname2", "Inputname3", "Inputname4", "Inputname5"}},
    {"d_Bilcheck", {"Biltype", "Level", "Eid"}},
    {"d_Employee", {"Id", "FullName", "id", "Did"}},
    {"d_Bakdly", {"BilID"}},
    {"d_goods", {"id", "price1", "price2", "price3", "price4", "price5", "RetailPrice", "LowSalePrice"}},
    {"d_cw_Account", {"BilId", "BId"}},
    {"d_Utype", {"IsClient", "Id", "FullName", "PerSonCode", "SonNum"}},
    {"d_LinkMan", {"Id", "Uid", "FulllName", "sex", "brithday", "duty", "Call", "email", "Phone", "visitDate", "HandSet", "PostCode", "Address", "Memo", "BrithDay", "Duty", "Email", "VisitDate"}},
    {"d_inistockgoods", {"ID", "Gid", "Sid", "num", "price", "amount", "outfactorydate", "block"}},
    {"d_Department", {"id", "PerSonCode", "FullName", "sonnum"}},
    {"d_Goods", {"ID", "recSalePrice", "LowSalePrice", "RetailPrice", "recBuyPrice", "Price1", "price2", "price3", "price4", "price5", "price6", "price7", "price8", "Rec", "PersonCode", "REC", "PerSonCode", "FULLNAME", "AREA", "UNIT1", "STANDARD", "TYPE", "PARID", "SONNUM", "PARREC", "Id", "FullName", "Standard", "type", "Area", "Unit1"}},
    {"d_DepartMent", {"id"}},
    {"d_view_VchBalance", {"NUMBER", "Date", "summary", "Amount", "BalanceAmount", "BilId", "Biltype", "Uid", "IsFinished"}},
    {"d_Gathering", {"BilId"}},
    {"d_ProductDetail", {"GId", "Num", "Mid", "Type"}},
    {"d_loginuser", {"eid", "Ismanager"}},
    {"d_employee", {"Id", "FullName"}},
    {"d_cw_CountType", {"Id", "FullName", "Name", "GroupNo", "MaxNo"}},
    {"d_GD_Captial", {"Id", "OriAmount", "AddupAmount", "kind"}},
    {"d_GD_CapitalDisCount", {"Cid", "period"}},
    {"d_Bursary", {"ID", "Id", "PersonCode", "personcode", "FullName", "fullname", "deleted", "leveal", "DC", "SONNUM", "DebitYe0", "LendYe0", "DEBIT0", "Debit0", "LEND0", "Lend0", "DebitYe1", "LendYe1", "Debit1", "Lend1", "DebitLend", "debitlend"}},
    {"d_CN_MoneyType", {"ID", "PerSonCode", "Name", "Direction", "InAmount1", "OutAmount1", "InAmount", "OutAmount"}},
    {"D_cn_MoneyData", {"TypeID", "BilId", "InAmount", "OutAmount"}},
    {"d_CW_ReportDetail", {"Mid", "A", "B", "C", "D", "E", "F", "G", "H"}},
    {"d_cw_ReportMain", {"Id", "ID", "LockEid", "FullName", "Memo", "Period", "Kind"}},
    {"d_stockfenbu", {"sid"}},
    {"d_stock", {"id", "Id", "fullname", "FullName", "sonnum", "personcode"}},
    {"d_Price", {"Gid", "Uid", "Price", "disCount"}},
    {"d_CheckCount", {"Mid", "FullName", "Sid", "Date", "EId", "Eid", "ModiDate", "ModiEId", "Memo", "Tag"}},
    {"d_checkCountDetail", {"Mid"}},
    {"d_cn_CashInit", {"Type", "type", "Bid", "Debit", "Lend"}},
    {"d_cn_BankAccount", {"Kind", "Debit", "lend", "Lend", "Period", "Bid"}},
    {"d_SystemData", {"SName", "SValue"}},
    {"d_cw_BilNdx", {"BilId", "type", "SourceBilId", "Date", "Biltype", "Type", "summary", "counttype", "No", "period", "Red", "RedOld", "InPutId", "draft", "sheet", "Amount", "RedBilId"}},
    {"d_GZ_BaseSalary", {"Eid", "PayItemId", "Date", "Amount"}},
    {"d_Gz_WorkClass", {"Id", "ID", "id", "FullName", "PerSonCode", "memo", "deleted"}},
    {"d_Gz_WorkOrder", {"id", "ID", "Wid", "WId", "name", "Price", "PerSonCode"}},
    {"d_Gz_PayModel", {"id", "Deleted", "name"}},
};

// Column name (lower case) -> declared type, of a table or view.
std::map<std::string, std::string> columnsOf(const Db& db, const std::string& table)
{
    std::map<std::string, std::string> out;
    // SQLite matches table names without regard to case, so d_BakDly and d_Bakdly in the list
    // above reach the same table. The name goes into the statement unquoted and must therefore be
    // a plain identifier.
    for (const auto& r : db.rows("PRAGMA table_info(" + table + ")"))
        out[lower(r[1])] = r[2];
    return out;
}

} // namespace

// Walks NamedColumns and looks each spelling up through columnsOf, so a column listed twice in
// different case is simply found twice. A missing table or column ends the test at once, while a
// missing type is recorded and the walk goes on. When an SQL text starts to use another column,
// add it to the list to have it covered here.
TEST(Template, EveryNamedTableAndColumnExistsWithAType)
{
    Db db(EmptyTemplate());
    for (const auto& [table, columns] : NamedColumns) {
        auto have = columnsOf(db, table);
        ASSERT_FALSE(have.empty()) << "no table " << table;
        for (const auto& c : columns) {
            auto it = have.find(lower(c));
            ASSERT_NE(it, have.end()) << table << "." << c;
            // SQLite reports an empty type for a view column that is computed by an expression, so
            // names starting with d_view_ need only have the column. Calling rfind with position 0
            // is a plain prefix test.
            if (table.rfind("d_view_", 0) != 0) {
                EXPECT_FALSE(it->second.empty()) << table << "." << c << " has no declared type";
            }
        }
    }
    // The statements read the balance columns of every period by name.
    auto bursary = columnsOf(db, "d_Bursary");
    // Both maps have lower-case keys, which is why the names put together below are written in
    // lower case.
    auto flows = columnsOf(db, "d_CN_MoneyType");
    // Periods 1 to 12 give names such as debitye1 and lend12: 4 balance columns and 2 flow columns
    // per period, 72 checks in all. The columns with suffix 0, the opening values, are covered by
    // NamedColumns instead.
    for (int n = 1; n <= 12; ++n) {
        for (const char* c : {"debitye", "lendye", "debit", "lend"})
            EXPECT_TRUE(bursary.count(c + std::to_string(n))) << c << n;
        for (const char* c : {"inamount", "outamount"})
            EXPECT_TRUE(flows.count(c + std::to_string(n))) << c << n;
    }
}

TEST(Template, EveryColumnIsTypedAndTextColumnsCarryTheCollation)
{
    Db db(EmptyTemplate());
    const auto tables = db.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    // A floor on the number of tables, so that an empty or badly cut schema cannot pass merely
    // because the loop below finds nothing to check.
    ASSERT_GT(tables.size(), 70u);
    for (const auto& t : tables) {
        for (const auto& c : db.rows("PRAGMA table_info(" + t[0] + ")")) {
            const std::string type = c[2];
            ASSERT_FALSE(type.empty()) << t[0] << "." << c[1];
            // The search is case-sensitive, so it picks out types written in capitals, such as
            // VARCHAR(50) or TEXT. Numeric types carry no collation and are passed over.
            if (type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos) {
                // Find the column's definition line in the CREATE text.
                const std::string& sql = t[1];
                // This depends on the layout of the schema text: each text column starts its own
                // line, indented by two blanks and followed by a blank. The leading line break and
                // the trailing blank keep Name from matching inside FullName or Name1.
                // Reformatting the CREATE statements breaks this test even when the schema itself
                // is unchanged.
                std::size_t pos = sql.find("\n  " + c[1] + " ");
                ASSERT_NE(pos, std::string::npos) << t[0] << "." << c[1];
                // Here pos is the line break before the definition. With pos 20 and the next break
                // at 50, the cut starts at 21 and takes 29 characters, leaving out both breaks. If
                // no break follows, the length becomes huge and substr stops at the end of the
                // text.
                std::string line = sql.substr(pos + 1, sql.find('\n', pos + 1) - pos - 1);
                EXPECT_NE(line.find("COLLATE CHS"), std::string::npos) << t[0] << ": " << line;
            }
        }
    }
}

TEST(Template, TextComparisonsFollowTheCollation)
{
    Db db(EmptyTemplate());
    // Case and trailing blanks are ignored in lookups by name.
    EXPECT_EQ(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'iniOVER  '"), "0");
    // The value compared is the stored text, which has no trailing blank, although the lookup was
    // made with one. The collation affects matching and leaves the data as it is.
    EXPECT_EQ(db.text("SELECT Name FROM d_Biltype WHERE Name = '进货单 '"), "进货单");
}

// Every function name the dispatcher opens, and the names it treats itself.
const char* const FunctionNames[] = {
    "商品",
    "地区",
    "部门",
    "职员",
    "供应商",
    "客户",
    "仓库",
    "常用摘要",
    "固定资产类别",
    "固定资产增减方式",
    "固定资产使用状况",
    "品牌",
    "会计科目",
    "固定资产期初数据",
    "固定资产增加",
    "固定资产减少",
    "固定资产变更",
    "固定资产减值准备",
    "计提折旧",
    "进货单",
    "进货退货单",
    "销售单",
    "销售退货单",
    "进货订单",
    "销售订单",
    "同价调拨单",
    "变价调拨单",
    "赠送单",
    "获赠单",
    "报溢单",
    "报损单",
    "调价单",
    "生产组装单",
    "付款单",
    "收款单",
    "受托收货单",
    "受托退货单",
    "受托结算单",
    "受托调价单",
    "委托发货单",
    "委托退货单",
    "委托结算单",
    "委托调价单",
    "生产模板",
    "基本信息规则设置",
    "单据格式配置",
    "单据编号设置",
    "期初应收账款",
    "期初应付账款",
    "期初会计科目",
    "超期应收款",
    "期初账务数据",
    "期初库存商品",
    "期初受托商品",
    "期初委托商品",
    "库存状况表",
    "库存分布表",
    "库存明细表",
    "全能进销存变动表",
    "畅销商品查询",
    "滞销商品查询",
    "库存报警设置",
    "库存上限报警",
    "库存下限报警",
    "库存盘点",
    "升级补丁",
    "开账",
    "系统重建",
    "用户配置",
    "客户流水账",
    "供应商流水账",
    "职员流水账",
    "仓库流水账",
    "部门流水账",
    "时间段流水账",
    "单据查找",
    "单据统计",
    "需要审核的单据",
    "草稿查询",
    "商品进货汇总表",
    "供应商进货汇总表",
    "职员进货汇总表",
    "部门进货汇总表",
    "仓库进货汇总表",
    "仓库销售汇总表",
    "职员销售汇总表",
    "客户销售汇总表",
    "商品销售汇总表",
    "部门销售汇总表",
    "品牌销售汇总表",
    "地区销售报表",
    "商品销售明细表",
    "客户销售明细表",
    "职员销售明细表",
    "仓库销售明细表",
    "部门销售明细表",
    "商品进货明细表",
    "供应商进货明细表",
    "职员进货明细表",
    "部门进货明细表",
    "仓库进货明细表",
    "进货建议表",
    "按单毛利查询",
    "客户价格分析",
    "商品价格分析",
    "设置会计期间",
    "进货订单汇总表",
    "销售订单汇总表",
    "进货订单明细表",
    "销售订单明细表",
    "销售订单查询",
    "进货订单查询",
    "应收账款查询",
    "应付账款查询",
    "销售趋势表",
    "进货趋势表",
    "单品分析",
    "价格跟踪",
    "报警簿",
    "应收按单结算查询",
    "应付按单结算查询",
    "受托库存查询",
    "委托库存查询",
    "受托结算查询",
    "委托结算查询",
    "受托供应商查询",
    "委托客户查询",
    "受托供应商商品查询",
    "委托客户商品查询",
    "凭证录入",
    "发票管理",
    "审核",
    "出纳签字",
    "记账",
    "撤销记账",
    "撤销审核",
    "撤销结账",
    "期末结账",
    "明细分类账",
    "科目日记账",
    "出纳日记账",
    "辅助账",
    "现金流量代码设置",
    "现金流量初始数据",
    "现金流量数据准备",
    "现金流量表",
    "资产负债表",
    "利润表",
    "凭证查找",
    "科目余额表",
    "结转损益",
    "总分类账",
    "工作量录入",
    "固定资产清单",
    "固定资产折旧表",
    "累计工作量查询",
    "现金流水账",
    "银行流水账",
    "银行对账单",
    "现金日记账",
    "银行票据管理",
    "支票管理",
    "余额调节表",
    "设置启用期间",
    "现金期初录入",
    "银行期初录入",
    "出纳启用",
    "出纳轧账",
    "多栏账簿",
    "凭证引入",
    "计件工种",
    "计件工序",
    "工资项目设置",
    "计件工资",
    "个人所得税设置",
    "计件工资模板",
    "分配设置",
    "工资费用分配",
    "工资发放明细表",
    "支付工资",
    "工资发放表",
    "打印工资条",
    "职员工资报表",
    "工种工序统计表",
    "计件工资查询",
    "会计对账",
    "单据审核设置",
    "年结存",
    "设置商品价格",
    "权限管理",
    "备份",
    "恢复",
    "修改口令",
    "账套修复",
    "系统日志",
    "进价分析",
    "短消息管理",
    "短消息",
    "业务单据导出",
    "业务单据导入",
    "导入凭证",
    "导出凭证",
    "银行对账",
    "打开账套",
    "更换操作员",
    "业务录入",
};

// Checks both directions: first that each listed function has exactly one visible menu row with
// help and a path to the top, then that the menu holds no function name outside the list. A new
// function therefore needs a menu row, an entry in FunctionNames and a new total.
TEST(Template, EveryFunctionNameHasOneMenuRowWithAHelpTopic)
{
    Db db(EmptyTemplate());
    int count = 0;
    for (const char* name : FunctionNames) {
        ++count;
        // Result fields are read by position below: 0 is ModuleNo, 1 ParentNo, 2 Help and 3
        // Visible. Keep the indexes in step when changing the SELECT.
        const auto r = db.rows(std::string("SELECT ModuleNo, ParentNo, Help, Visible FROM d_MenuList WHERE OnClick = '") +
                               name + "'");
        // Must stop the test on failure, because the next lines read row 0. Two rows are as wrong
        // as none, since the function name serves as the key for the menu row and its help topic.
        ASSERT_EQ(r.size(), 1u) << name;
        EXPECT_FALSE(r[0][2].empty()) << name;
        EXPECT_EQ(r[0][3], "1") << name;
        // Its parent chain ends at a top-level module.
        std::string parent = r[0][1];
        // Climbs from parent to parent until it meets 1000, the number that top-level rows carry
        // as their parent. A row directly under 1000 needs no lookup.
        for (int depth = 0; parent != "1000"; ++depth) {
            // Bounds the climb to five lookups, so two rows that name each other as parent fail
            // the test instead of looping for ever.
            ASSERT_LT(depth, 5) << name;
            // The text helper returns "" when no row has this ModuleNo, so a broken chain is
            // caught by the next check before the empty value could be put into another statement.
            parent = db.text("SELECT ParentNo FROM d_MenuList WHERE ModuleNo = " + parent);
            ASSERT_FALSE(parent.empty()) << name;
        }
    }
    // The total guards the list itself: an entry dropped by accident would otherwise only make the
    // loop shorter. Change the number together with FunctionNames.
    EXPECT_EQ(count, 206);
    // Every menu row with a function name is one the dispatcher knows, or a
    // right checked by name.
    std::set<std::string> known(std::begin(FunctionNames), std::end(FunctionNames));
    // These three names occur in the menu table only so that rights can be granted on them. They
    // are added here and not to FunctionNames, which would demand a help topic and a visible row
    // for them.
    known.insert({"成本查看", "允许修改草稿中价格", "允许修改他人草稿"});
    for (const auto& r : db.rows("SELECT OnClick FROM d_MenuList WHERE OnClick <> ''"))
        EXPECT_TRUE(known.count(r[0])) << r[0];
    // Help topics are looked up by function name.
    EXPECT_FALSE(db.text("select Help from d_menulist  where OnClick='库存状况表'").empty());
}

TEST(Template, MenuTreeIsWellFormed)
{
    Db db(EmptyTemplate());
    // No row points at a missing parent; no module is made of separators only.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_MenuList m WHERE ParentNo <> 1000 AND NOT EXISTS "
                         "(SELECT 1 FROM d_MenuList p WHERE p.ModuleNo = m.ParentNo)"),
              0);
    // Rows without a function name are groups, except for separators, whose caption is "-". A
    // group must have at least one child that is not a separator, or it would open as an empty
    // menu.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_MenuList p WHERE OnClick = '' AND Caption <> '-' AND NOT EXISTS "
                         "(SELECT 1 FROM d_MenuList c WHERE c.ParentNo = p.ModuleNo AND c.Caption <> '-')"),
              0);
    // The rights dialog lists the top-level modules.
    EXPECT_GE(db.integer("select count(*) from d_MenuList where ParentNo = 1000 "), 9);
    // Functions that hold bills have the detail rights of the bill toolbar.
    EXPECT_EQ(db.text("SELECT group_concat(DetailNo) FROM (SELECT d.DetailNo FROM d_MenuDetail d JOIN d_MenuList m "
                      "ON m.ModuleNo = d.ModuleNo WHERE m.OnClick = '销售单' ORDER BY d.DetailNo)"),
              "1,2,3,4,10");
}

// Account ids are built from segments of five characters, so 0000100003 is a child of class 00001.
// The ids below are fixed values, and renumbering the seeded accounts would point them at other
// accounts.
TEST(Template, HardCodedAccountIdsAndRelations)
{
    Db db(EmptyTemplate());
    struct Row { const char* id; const char* name; };
    for (const Row& r : {Row{"00001", "资产类"}, Row{"00002", "负债类"}, Row{"00003", "损益类(收入)"},
                         Row{"00004", "损益类(费用)"}, Row{"00005", "所有者权益类"}, Row{"00006", "成本类"},
                         Row{"0000100001", "库存商品"}, Row{"0000100003", "现金"}, Row{"0000100004", "银行存款"},
                         Row{"0000100005", "应收账款"}, Row{"0000200001", "应付账款"},
                         Row{"0000400005", "其他业务支出"}, Row{"0000400006", "营业费用"},
                         Row{"0000400007", "管理费用"}, Row{"0000600002", "制造费用"}})
        EXPECT_EQ(db.text(std::string("SELECT FullName FROM d_Bursary WHERE Id = '") + r.id + "'"), r.name) << r.id;
    // Cash and bank are the only cash-flow accounts besides other funds.
    EXPECT_EQ(db.integer("SELECT CashWater FROM d_Bursary WHERE Id = '0000100003'"), 1);
    EXPECT_EQ(db.integer("SELECT CashWater FROM d_Bursary WHERE Id = '0000100001'"), 0);
    // The relation look-up of the client finds a leaf for every name it asks.
    for (const char* name : {"销售优惠", "应付账款", "应收账款", "库存商品", "实收资本"}) {
        // The inner query turns a name into an account id, and the LIKE pattern accepts that
        // account or anything below it, while sonnum = 0 keeps only accounts without children. If
        // the name has no relation, the pattern is NULL, nothing matches and id stays empty.
        std::string id = db.text(std::string("SELECT id FROM d_bursary WHERE id LIKE (SELECT sysid FROM d_cw_ralation "
                                             "WHERE namecn = '") + name + "') || '%' AND sonnum = 0 LIMIT 1");
        EXPECT_FALSE(id.empty()) << name;
    }
    EXPECT_EQ(db.text("SELECT sysid FROM d_cw_ralation WHERE namecn = '库存商品'"), "0000100001");
    // Codes are unique and fit the code lengths of the levels (Length1 for an
    // account under a class, plus Length2.. for deeper ones).
    EXPECT_EQ(db.integer("SELECT COUNT(*) - COUNT(DISTINCT PersonCode) FROM d_Bursary"), 0);
    // Filled from Length1 to Length9 in order, so lengths[k] holds the setting Length(k+1).
    std::vector<int> lengths;
    for (int k = 1; k <= 9; ++k)
        lengths.push_back(int(db.integer("SELECT SValue FROM d_SystemData WHERE SName = 'Length" + std::to_string(k) + "'")));
    // Ids of five characters are the classes themselves. They have no level length of their own
    // and are left out.
    for (const auto& r : db.rows("SELECT Id, PersonCode FROM d_Bursary WHERE length(Id) > 5")) {
        std::size_t want = 0;
        // The first segment is the class, so it adds nothing. An id of 10 characters has 2
        // segments and needs Length1 characters of code, and one of 15 has 3 and needs Length1 +
        // Length2. The nine lengths are enough for ids of up to 50 characters.
        for (std::size_t k = 0; k + 1 < r[0].size() / 5; ++k)
            want += std::size_t(lengths[k]);
        EXPECT_EQ(r[1].size(), want) << r[0] << " " << r[1];
    }
    // Together with the length check above, this fixes Length1 at 4: the id has two segments and
    // its code has four characters. A template with another Length1 needs other account codes as
    // well.
    EXPECT_EQ(db.text("SELECT PersonCode FROM d_Bursary WHERE Id = '0000100003'"), "1001");
    // The tree is consistent: parents exist, SonNum counts the children, ids are 5-character segments.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Bursary b WHERE length(Id) % 5 <> 0 OR (ParId <> '00000' AND NOT "
                         "EXISTS (SELECT 1 FROM d_Bursary p WHERE p.Id = b.ParId)) OR SonNum <> (SELECT COUNT(*) "
                         "FROM d_Bursary c WHERE c.ParId = b.Id) OR ParId <> CASE WHEN length(Id) = 5 THEN '00000' "
                         "ELSE substr(Id, 1, length(Id) - 5) END"),
              0);
}

// Settings are looked up by number in d_SystemCon and by name in d_SystemData, so both act as
// keys. The periods are checked against the year stored in the same template, because the default
// year is not fixed in this test.
TEST(Template, SwitchesSystemValuesAndPeriods)
{
    Db db(EmptyTemplate());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_SystemCon WHERE ConId BETWEEN 1 AND 200"), 200);
    // The switches the client tests are shown in the options dialog.
    for (int n : {5, 9, 10, 13, 14, 15, 17, 18, 22, 26, 33, 34, 40, 41, 42, 44, 46, 48, 71, 72, 73, 83, 84, 85, 86,
                  90, 91, 100, 102, 103, 104, 105})
        EXPECT_EQ(db.text("SELECT visible || PageId FROM d_SystemCon WHERE PageId BETWEEN 1 AND 4 AND ConId = " +
                          std::to_string(n))
                      .substr(0, 1),
                  "1")
            << n;
    EXPECT_EQ(db.rows("select [name],[stats] from d_SystemCon where conid in (13,48,90) order by conid"),
              (std::vector<std::vector<std::string>>{{"录入单据时,自动生成单据编号", "1"},
                                                     {"过账单据的编号不允许重复", "1"},
                                                     {"单据编号存为草稿时有效", "0"}}));
    // The collation ignores case, so a second row that differs only in case would be counted too.
    // Exactly one row per name keeps a lookup by name unambiguous.
    for (const char* name : {"Iniover", "Period", "CurrentYear", "NumDigit", "PriceDigit", "AmountDigit", "TaxDigit",
                             "DiscountDigit", "counttype", "Length1", "Length9", "Brule3", "SNMax", "CNStart",
                             "StartAmount", "OpenPeriod", "DataVerison", "Versionno"})
        EXPECT_EQ(db.integer(std::string("SELECT COUNT(*) FROM d_SystemData WHERE SName = '") + name + "'"), 1)
            << name;
    EXPECT_EQ(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'DataVerison'"), "ST");
    // There are 13 rows although the year has 12 periods, so code that reads this table must not
    // take the row count for the number of months.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_MonthProc"), 13);
    // Twelve periods cover the year without gaps.
    const std::string year = db.text("SELECT SValue FROM d_SystemData WHERE SName = 'CurrentYear'");
    // February 28 lies in period 2 in leap years and other years alike, so the check holds for
    // whatever year the template was built with.
    EXPECT_EQ(db.text("select period from d_MonthProc  where StartDate<='" + year + "-02-28'And  EndDate>='" + year +
                      "-02-28'"),
              "2");
    EXPECT_EQ(db.text("SELECT EndDate FROM d_MonthProc WHERE period = 12"), year + "-12-31");
}

// The 24 bills listed here are all the types below 60 apart from 0, as the count near the end
// confirms. A new type in that range needs an entry in the list and a higher count, and its layout
// must then meet the limits on headers, lines and widths below.
TEST(Template, BillTypesAndLayouts)
{
    Db db(EmptyTemplate());
    struct Bill { int type; const char* name; };
    for (const Bill& b : {Bill{1, "进货订单"}, Bill{2, "进货单"}, Bill{3, "进货退货单"}, Bill{4, "付款单"},
                          Bill{11, "销售订单"}, Bill{12, "销售单"}, Bill{13, "销售退货单"}, Bill{14, "收款单"},
                          Bill{21, "同价调拨单"}, Bill{22, "变价调拨单"}, Bill{23, "生产组装单"}, Bill{24, "获赠单"},
                          Bill{25, "赠送单"}, Bill{27, "报溢单"}, Bill{28, "报损单"}, Bill{29, "调价单"},
                          Bill{41, "受托收货单"}, Bill{42, "受托退货单"}, Bill{43, "受托结算单"},
                          Bill{44, "受托调价单"}, Bill{51, "委托发货单"}, Bill{52, "委托退货单"},
                          Bill{53, "委托结算单"}, Bill{54, "委托调价单"}}) {
        const std::string t = std::to_string(b.type);
        EXPECT_EQ(db.text("select Name from  d_Biltype  where  Biltype=" + t), b.name);
        // The bill window's layout query returns header fields and lines.
        const auto rows = db.rows("select [fieldname],[columnname],[visible],[readonly],IsData,[required],DispTotal,"
                                  "ColWidth,Datatype,Istitle,PVisible,SVisible FROM  d_BilColumn  where Biltype=" +
                                  t + " order by  visible desc ,Istitle,columnorder");
        // These count visible fields only, since a row adds 1 just when r[2] is "1". Hidden
        // columns still go into names, so they take part in the checks for repeats and for
        // required columns.
        int headers = 0, lines = 0;
        std::set<std::string> names;
        for (const auto& r : rows) {
            // The key is the Istitle flag followed by the column name, so GID in the lines becomes
            // "0gid". One name may therefore appear once in the header and once in the lines, but
            // not twice in the same part.
            EXPECT_TRUE(names.insert(r[9] + lower(r[1])).second) << b.name << " repeats " << r[1];
            (r[9] == "1" ? headers : lines) += (r[2] == "1");
            // Widths are checked only for visible line columns. Header fields and hidden columns
            // may hold values outside 20 to 250.
            if (r[9] == "0" && r[2] == "1") {
                const int w = std::stoi(r[7]);
                EXPECT_TRUE(w >= 20 && w <= 250) << b.name << " " << r[1];
            }
            EXPECT_NE(std::string("ADNPST").find(r[8]), std::string::npos) << r[8];
        }
        EXPECT_GE(headers, 3) << b.name;
        EXPECT_LE(headers, 9) << b.name;
        EXPECT_GE(lines, 4) << b.name;
        // Types 4 and 14 are the payment and the receipt, so they are not required to have goods
        // and quantity columns. For the other types these columns must exist in the lines, though
        // they may be hidden.
        if (b.type != 4 && b.type != 14) {
            EXPECT_TRUE(names.count("0gid") && names.count("0gfullname") && names.count("0gpersoncode") &&
                        names.count("0num"))
                << b.name;
        }
        // The number pattern is 样式二, its tokens separated by carriage returns.
        EXPECT_EQ(db.text("Select FormatStr,Name from d_BilType where BilType=" + t), "\"单据前缀\"\r-\ryyyy\r-\r[00000]");
    }
    // Every bill window knows its partner, warehouse or account from the header.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_BilColumn WHERE Istitle = 1 AND columnname = 'SID' AND Biltype = 12"), 1);
    // The layout dialog lists the bill types below 60.
    EXPECT_EQ(db.integer("select count(*) from  D_Biltype   where Biltype<60 and Biltype<>0"), 24);
    // For the purchase bill, every column must be offered in the layout dialog except six line
    // columns kept for internal values. The two sides compare only totals, so a new internal
    // column has to be added to the exclusion list here.
    EXPECT_EQ(db.integer("select count(*) from d_BilColumn where display=1 and Biltype = 2"),
              db.integer("select count(*) from d_BilColumn where Biltype = 2 and not (Istitle = 0 and columnname in "
                         "('GID','SID','COSTKIND','UNITRATE1','SOURCEBILCODE','KIND'))"));
}

TEST(Template, GroupsAdministratorPayrollAndAssets)
{
    Db db(EmptyTemplate());
    // Ordering by Id makes row 0 the group with the lowest id, which must be the system group. The
    // administrator's membership is checked against this same id 1 further down.
    EXPECT_EQ(db.rows("select Id,Name,SysId from  d_Group order by Id")[0],
              (std::vector<std::string>{"1", "系统组", "1"}));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Group WHERE Name = '会计组'"), 1);
    // Compares the whole table, so a second login in the empty template would fail here as well.
    EXPECT_EQ(db.rows("SELECT eid, IsManager FROM d_LoginUser"), (std::vector<std::vector<std::string>>{{"00000", "1"}}));
    // The administrator 00000 has a login but no employee row. A query that joins logins to
    // employees with an inner join finds nothing for this user.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Employee"), 0);
    // The settlement and loan warehouses exist outside the warehouse tree.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Stock WHERE Id IN ('9999999996', '9999999997', '9999999998', "
                         "'9999999999') AND ParId = ''"),
              4);
    // The four special warehouses must also not have sonnum 0, so that a query for ordinary leaf
    // warehouses passes them over. A new template starts with no usable warehouse of its own.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Stock WHERE ParId = '00000' OR sonnum = 0"), 0);
    EXPECT_EQ(db.text("SELECT GroupId FROM d_UserGroup WHERE Eid = '00000'"), "1");
    EXPECT_EQ(db.text("SELECT name FROM d_GZ_PayItem WHERE ID = '0000'"), "个人所得税");
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_GZ_PayItem WHERE name IN ('基本工资', '计件工资')"), 2);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_GZ_TaxRate"), 7);
    for (const char* mode : {"1", "2", "3"})
        EXPECT_GT(db.integer(std::string("SELECT COUNT(*) FROM d_GD_FixKind WHERE Mode = '") + mode + "'"), 0);
    // Codes of cash-flow items have an even number of characters: lengths 2 and 4 pass, while 3 is
    // counted and fails.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_CN_MoneyType WHERE length(PerSonCode) % 2 = 1"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_cw_CountType"), 9);
    EXPECT_EQ(db.text("SELECT group_concat(Id) FROM d_cw_CountType WHERE GroupNo = 3"), "5,6,7,8,9");
}

// Builds a second template with its own password in a separate file, leaving the shared empty
// template as the other tests expect it. The hashes are checked through VerifyPassword and not
// compared as texts, because Argon2 hashes are salted and differ from one build to the next.
TEST(Template, AdministratorPasswordComesFromTheOptions)
{
    // Default: the empty password, stored as a hash.
    {
        Db db(EmptyTemplate());
        const std::string h = db.text("SELECT Password FROM d_LoginUser WHERE eid = '00000'");
        EXPECT_EQ(h.rfind("$argon2id$", 0), 0u) << h;
        EXPECT_TRUE(VerifyPassword(h, ""));
    }
    TemplateOptions o;
    // Chinese characters, a blank and mixed case in one value show that the password reaches the
    // hash unaltered. Trimming or folding it on the way would make the check below fail.
    o.adminPassword = "管理 Pw1";
    const auto file = TempDir() / "pw.db";
    BuildTemplate(file, o);
    Db db(file);
    const std::string h = db.text("SELECT Password FROM d_LoginUser WHERE eid = '00000'");
    EXPECT_TRUE(VerifyPassword(h, "管理 Pw1"));
    EXPECT_FALSE(VerifyPassword(h, ""));
    // Verification alone would not notice a readable copy of the password stored beside the hash,
    // so the text is searched for it too.
    EXPECT_EQ(h.find("管理"), std::string::npos);
}

// 2028 is a leap year, so period 2 must end on the 29th. The direct call at the end takes 2027 for
// the ordinary case, and the two together cover both lengths of February.
TEST(Template, YearOfThePeriods)
{
    TemplateOptions o;
    o.year = 2028;
    const auto file = TempDir() / "y2028.db";
    BuildTemplate(file, o);
    Db db(file);
    EXPECT_EQ(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'CurrentYear'"), "2028");
    EXPECT_EQ(db.text("SELECT EndDate FROM d_MonthProc WHERE period = 2"), "2028-02-29");
    EXPECT_EQ(db.text("SELECT StartDate FROM d_MonthProc WHERE period = 1"), "2028-01-01");
    // Expands the placeholders without building a file: @YEAR@ becomes 2027, @FEBEND@ becomes 28
    // and @CR@ a carriage return. The quotes are part of the seed text and come through unchanged.
    EXPECT_EQ(ExpandSeed("'@YEAR@-02-@FEBEND@'@CR@", 2027), "'2027-02-28'\r");
}

TEST(Template, FailedBuildLeavesNoFileAndEnsureRebuildsStaleTemplates)
{
    // A target inside a plain file cannot be written: the error names the
    // place and no half-made template remains.
    const auto blocker = TempDir() / "blocker";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. The blocker is thus complete on disk before the build tries to use it as a folder.
    std::ofstream(blocker) << "x";
    EXPECT_THROW(BuildTemplate(blocker / "t.db", {}), std::exception);
    EXPECT_FALSE(std::filesystem::exists(blocker / "t.db"));
    // Looks through the whole temporary folder, since a work file might be left beside the blocker
    // and not under the target's name. The scan does not enter subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
        EXPECT_EQ(entry.path().string().find(".building"), std::string::npos) << entry.path();

    const auto file = TempDir() / "ensure.db";
    EnsureTemplate(file, {});
    // The time stamp serves as evidence: if the second call rewrote the file, its modification
    // time would be expected to move, so an equal time means it was left alone.
    const auto first = std::filesystem::last_write_time(file);
    EnsureTemplate(file, {});   // up to date: left alone
    EXPECT_EQ(std::filesystem::last_write_time(file), first);
    {
        Db db(file);
        sqlite3_exec(db.handle(), "UPDATE d_SystemData SET SValue = 'old' WHERE SName = 'TemplateStamp'", nullptr,
                     nullptr, nullptr);
    }
    EnsureTemplate(file, {});
    Db db(file);
    EXPECT_NE(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'TemplateStamp'"), "old");
    // A file that is no database is replaced too.
    const auto junk = TempDir() / "junk.db";
    std::ofstream(junk) << "not a database";
    EnsureTemplate(junk, {});
    // The 200 switches show that a full template now stands where the junk was. The unnamed Db
    // lives until the end of the statement and then closes the file.
    EXPECT_EQ(Db(junk).integer("SELECT COUNT(*) FROM d_SystemCon"), 200);
}

// Searching the schema texts shows that each holds its main table, and running them shows that
// SQLite accepts the statements.
TEST(Template, OtherSchemasRun)
{
    // The catalog and the report-template store are separate files with
    // their own schema text.
    EXPECT_NE(MasterSchema().find("CREATE TABLE cs"), std::string_view::npos);
    EXPECT_NE(PrintDbSchema().find("CREATE TABLE printqxv"), std::string_view::npos);
    const auto file = TempDir() / "other.db";
    auto db = karst::sql::Session::openFile(file);
    // Both scripts run into one file here, so a plain CREATE TABLE for the same name in both would
    // fail. The copy into std::string is needed because the schema functions return views, which
    // do not convert to a string implicitly.
    db->executeScript(std::string(MasterSchema()));
    db->executeScript(std::string(PrintDbSchema()));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('cs', 'printqxv', 'printmode')").toString(),
              "3");
}
