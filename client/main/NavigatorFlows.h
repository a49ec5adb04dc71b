// The flow pictures of the navigator: each tag (page number × 10 + place)
// and the function a click on it opens. The picture maker draws one picture
// for each entry, named "Flow" + tag.
#pragma once

struct TNavigatorFlow {
    int Tag;
    const char* Function;
};

inline constexpr TNavigatorFlow NavigatorFlows[] = {
    {11, "进货订单"},     {12, "进货单"},         {13, "进货退货单"},       {15, "付款单"},
    {21, "销售订单"},     {22, "销售单"},         {23, "销售退货单"},       {24, "收款单"},
    {31, "同价调拨单"},   {32, "调价单"},         {33, "报损单"},           {34, "变价调拨单"},
    {35, "生产组装单"},   {36, "报溢单"},         {41, "凭证录入"},         {42, "审核"},
    {43, "记账"},         {44, "结转损益"},       {45, "期末结账"},         {51, "现金流水账"},
    {52, "银行流水账"},   {53, "银行对账单"},     {54, "会计对账"},         {61, "工资项目设置"},
    {62, "工资发放明细表"}, {63, "工资费用分配"}, {64, "支付工资"},         {71, "固定资产增加"},
    {72, "固定资产减少"}, {73, "固定资产减值准备"}, {74, "固定资产变更"},   {75, "计提折旧"},
    {81, "备份"},         {82, "恢复"},           {83, "权限管理"},         {84, "用户配置"},
    {85, "系统日志"},
};
