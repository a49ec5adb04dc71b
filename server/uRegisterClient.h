// The server's side of the server-name registry: registering this server's
// alias with a registry host (TCP port 2828). One exchange: connect, send
// the command text as it stands (GBK, no terminator), read one reply, map
// it to the text shown to the operator. An unreachable or silent registry
// gives an empty result.
#pragma once
#include <string>

inline constexpr int RegistryPort = 2828;

// The first IPv4 address of a host name as "%d.%d.%d.%d"; a dotted address
// gives itself; empty when the name resolves to nothing.
std::string ResolveHostIP(const std::string& hostName);

// Mode "Reg": "{#Connect}{#N}" + alias + "{##N}{#P}" + password + "{##P}".
// The result is "连接成功", "连接错误", "服务器别名重复" or "服务器地址不正确", or
// empty when there was no answer.
void RegisterServerAlias(const std::string& registryHost, const std::string& alias, const std::string& password,
                         std::string& result, int port = RegistryPort, int timeoutMs = 10000);

// The reply of a "Reg" exchange as the text shown to the operator.
std::string RegReplyText(const std::string& reply);
