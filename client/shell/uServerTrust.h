// Which servers this workstation trusts. The first connection to a server
// address shows the fingerprint of the server's certificate and asks the
// operator once whether to trust it (compared with the fingerprint in the
// server's window); the answer "yes" pins the fingerprint in CONFIG.INI,
// section [SERVERCERT], key "address:port". Later connections to the same
// address go on without asking when the fingerprint is the pinned one and
// are refused, naming the address, when it has changed, until the operator
// removes that line.
#pragma once
#include <functional>
#include <string>

class TSocketConnection;

namespace karst::shell {

// The question of a first connection and the refusals.
std::string FirstContactText(const std::string& where, const std::string& fingerprint);
std::string ChangedFingerprintText(const std::string& where, const std::string& pinned, const std::string& now);
std::string NotTrustedText(const std::string& where);

// The pinned fingerprint of a server address ("address:port"); empty when none.
std::string PinnedServerFingerprint(const std::string& where);

// The decision for the connection's VerifyServer: empty to go on, else the
// refusal. `ask` puts the question to the operator (true: trust).
std::string DecideServerTrust(const std::string& where, const std::string& fingerprint,
                              const std::function<bool(const std::string& question)>& ask);

// Makes the connection decide by the pins of CONFIG.INI, asking with `ask`.
void UsePinnedServers(TSocketConnection& conn, std::function<bool(const std::string& question)> ask);

} // namespace karst::shell
