// The server's side of the server-name registry: registering this server's
// alias with a registry host (TCP port 2828) through the registry exchange
// of the transport.
#pragma once
#include "platform/remote/RegistryClient.h"
#include <string>

// Mode "Reg": "{#Connect}{#N}" + alias + "{##N}{#P}" + password + "{##P}".
// The result is "连接成功", "连接错误", "服务器别名重复" or "服务器地址不正确", or
// empty when the registry could not be reached or did not answer in time.
void RegisterServerAlias(const std::string& registryHost, const std::string& alias, const std::string& password,
                         std::string& result, int port = RegistryServerPort, int timeoutMs = 10000);
