// The save path's rules that need no server: the message of every result
// code, the settlement record's type and sign per bill type.
#include "uBillParent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BillRules, EveryResultCodeHasItsMessage)
{
    struct Case {
        int code;
        int billType;
        const char* message;
    };
    const std::vector<Case> cases = {
        {0, 2, ""},
        {1, 2, ""},
        {1000, 2, ""},
        {-5, 2, ""},
        {-1, 2, "商品变化数量大于库存数量，系统不允许负库存操作失败!"},
        {-8, 2, "收付款金额不等!"},
        {-11, 2, "没有开帐!"},
        {-12, 2, "日期不能在月结存日期之前!"},
        {-13, 21, "商品:A只有在成本和数量都为正数的情况才能做同价或变价调拨单!"},
        {-16, 2, "日期没在当前会计期间内，不能过账!"},
        {-17, 2, "此日期之后有已生成凭证的单据，成本将改变，不能过账！"},
        {-29, 29, "商品:A的调价数量必须等于库存数量!"},
        {-40, 2, "系统不允许负库存，操作失败!"},
        {-73, 12, "该单的赠品是零成本，系统不允许以零成本出库，操作失败!"},
        {-74, 12, "商品:A库存成本为为零请调价!"},
        {-110, 12, "商品:A的库存数量与金额数值反号，现在只能进行调价，不能作任何出库类单据！"},
        {-111, 42, "受托的数量小于商品变化的数量，操作失败！"},
        {-111, 53, "委托的数量小于商品变化的数量，操作失败！"},
        {-111, 63, "借进的数量小于商品变化的数量，操作失败！"},
        {-111, 72, "借出的数量小于商品变化的数量，操作失败！"},
        {-111, 12, "商品:A的数量小于商品变化的数量，操作失败！"},
        {-132, 2, "商品已被删除或停用!"},
        {-133, 2, "单位已被删除或停用!"},
        {-134, 2, "职员已被删除或停用!"},
        {-135, 2, "仓库已被删除或停用!"},
        {-136, 2, "部门已被删除或停用!"},
        {-201, 2, "生成草稿失败，不能过账!"},
        {-202, 2, "制单日期在当前会计期间之前，不能过账!"},
        {-203, 2, "制单日期不在当前会计年内，不能过账!"},
        {-1001, 2, " 未知错误，请与开发商联系"},
        {-1003, 2, " 过账时生成的凭证中存在借贷方向同时为0的行生成凭证失败"},
        {-1101, 2, "四舍五入造成凭证生成时借贷不平,不能过账，建议你改一下单价小数点最后一位再过账!"},
        {-1215, 13, "退货数量大于原单可退数量，不能过账！"},
        {-1216, 13, "原单不是该往来单位的单据，不能过账！"},
        {-1217, 3, "原单日期晚于退货日期，不能过账！"},
        {-7, 2, " 未知错误，请与开发商联系,错误代码:\"-7\""},
        {1001, 2, " 未知错误，请与开发商联系,错误代码:\"1001\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrmBillParent::ResultMessage(c.code, c.billType, "商品:A"), c.message) << c.code << "/" << c.billType;
}

TEST(BillRules, SettlementTypeAndSignPerBillType)
{
    struct Case {
        int window, billType, gathering;
        int type;
        double amount;
    };
    // A purchase records its payment with the opposite sign on the payable
    // side; a sale as it is on the receivable side; a payment's settlement
    // of a purchase comes negated by the window (returns) and by the rule.
    const std::vector<Case> cases = {
        {2, 2, 9, 1, -100},  {3, 3, 9, 1, 100},   {12, 12, 9, 2, 100}, {13, 13, 9, 2, -100},
        {43, 43, 9, 1, -100}, {53, 53, 9, 2, 100}, {4, 2, 9, 1, -100},  {4, 3, 9, 1, 100},
        {14, 12, 9, 2, 100}, {14, 13, 9, 2, -100}, {4, 0, 0, 1, -100},  {14, 0, 0, 2, 100},
    };
    for (const Case& c : cases) {
        double amount = 100;
        int type = 0;
        TfrmBillParent::GatheringRule(c.window, c.billType, c.gathering, amount, type);
        EXPECT_EQ(type, c.type) << c.window << "/" << c.billType;
        EXPECT_DOUBLE_EQ(amount, c.amount) << c.window << "/" << c.billType;
    }
}
