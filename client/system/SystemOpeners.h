// The windows of the system functions in the opener table of the module
// dispatcher: "OpenShortMessages" (短消息管理), "OpenGetPostMsg" (短消息),
// "OpenSystemSet" (用户配置), "OpenBaseConfigSet" (基本信息规则设置),
// "OpenBilVchConfig" (单据格式配置) and "OpenBillNuberSet" (单据编号设置).
#pragma once

void RegisterSystemOpeners();
