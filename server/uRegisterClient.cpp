/*
 * Loads the caller's values into a local registry exchange, runs it once, and copies its outcome
 * into result.
 */
#include "uRegisterClient.h"

void RegisterServerAlias(const std::string& registryHost, const std::string& alias, const std::string& password,
                         std::string& result, int port, int timeoutMs)
{
    TfrmRegisterServer exchange;
    exchange.Mode = "Reg";
    exchange.Alias = alias;
    exchange.Password = password;
    exchange.Options.Port = port;
    // Connecting and answering each get the full timeoutMs, so the default 10000 can add up to
    // about 20 seconds.
    exchange.Options.ConnectTimeoutMs = timeoutMs;
    exchange.Options.AnswerTimeoutMs = timeoutMs;
    exchange.Run(registryHost);
    result = exchange.Result;
}
