// The server-name registry exchange. An application server that sits
// behind a changing address registers itself under an alias with a
// registry host (mode "Reg"); the login wizard asks that host, on TCP port
// 2828, for the server's current address (mode "Get").
//
// One exchange: resolve the registry host, connect, send one command text
// (GBK, no terminator, no length prefix), read the reply, map it to the
// caller's result text. Every step has a time limit, so a registry that
// cannot be reached, refuses, never answers or whose name resolves to
// nothing ends the exchange with an empty result instead of a hang.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int RegistryServerPort = 2828;

// Time limits and the port of one exchange. The defaults are the program's;
// tests shorten them and point the port at a fake registry.
struct TRegistryOptions {
    int Port = RegistryServerPort;
    // Resolving the registry host and connecting to it.
    int ConnectTimeoutMs = 5000;
    // From the command sent to the complete reply.
    int AnswerTimeoutMs = 10000;
    // A reply that the registry leaves the connection open after is
    // complete once no more bytes have come for this long.
    int ReplyQuietMs = 200;
    // A longer reply is not one the registry gives; it is refused.
    std::size_t MaxReplyBytes = 1024;
};

// The options an exchange starts with unless its caller gives its own;
// tests point them at a fake registry and shorten the time limits.
const TRegistryOptions& RegistryDefaults();
void SetRegistryDefaults(const TRegistryOptions& options);

// One exchange with the registry, made for that exchange and dropped after
// it; nothing is kept between exchanges. Mode is "Reg", "UnReg", "Get",
// "Kill" or "Rest".
class TfrmRegisterServer {
public:
    std::string Mode;
    std::string Alias;
    std::string Password;
    // Handed back to the caller; empty at the start.
    std::string Result;
    TRegistryOptions Options = RegistryDefaults();

    // Runs the exchange with the registry host (a name or a dotted
    // address); Result holds the outcome.
    void Run(std::string_view registryHost);

    // The command text of Mode (UTF-8; sent as GBK), or empty for an
    // unknown mode.
    std::string CommandText() const;
    // Maps a complete reply to the result text of Mode.
    std::string ReplyResult(std::string_view reply) const;
    // True when the alias and the password can stand in the command: they
    // must not hold the opening of a marker ("{#"), which would cut the
    // command short or add a second one.
    bool TextsAreSafe() const;
};

// Mode "Get": the address the registry returned for the alias, or empty.
// The address must be a dotted IPv4 address ("a.b.c.d", each part 0..255);
// any other reply gives an empty result.
void GetServerIPByAlias(std::string_view registryHost, std::string_view alias, std::string_view password,
                        std::string& result, const TRegistryOptions& options = RegistryDefaults());

// The first IPv4 address the name service gives for the name, written
// "%d.%d.%d.%d"; empty when it resolves to nothing (or not within
// timeoutMs). A dotted address resolves to itself; an empty name gives
// this computer's own address.
void ResolveHostIP(std::string_view hostName, std::string& out, int timeoutMs = 5000);

// True for "a.b.c.d" with four decimal parts 0..255 written without
// leading zeros.
bool IsDottedIPv4(std::string_view text);
