// Test and bench support: a workstation's login over the real wire, as the
// login wizard's last step makes it (the password check of an operator in
// the set already chosen), and the loopback workstation that the many-client
// tests and benches open: connected, in a set, its operator logged in.
#pragma once

#include "SocketConnection.h"
#include "testing/ProcParams.h"
#include "uLoginThrottle.h"
#include "uRDB.h"

#include <chrono>
#include <string>
#include <thread>

namespace karst::testing {

// The server's answer to the operator's password (1 when it is right).
inline Variant WireCheckPassword(const TDispatch& d, const std::string& eid, const std::string& password)
{
    Variant out;
    return d.Call(DISPID_ExecuteProc,
                  {"d_CheckPassword;1", ProcParams({{"@szOperatorID", Variant(eid)}, {"@szPassword", Variant(password)}}),
                   ByRef(out)});
}

// A workstation on the loopback server at `port`, in set `db`, with the
// administrator (empty password) logged in. Many logging in at once may find
// every password check taken ("服务器正忙于核对…"): the workstation tries
// again after `pause`, as its operator would, up to `tries` times in all.
inline TDispatch WireWorkstation(TSocketConnection& c, int port, const std::string& station,
                                 const std::string& address, const std::string& db, int tries,
                                 std::chrono::milliseconds pause)
{
    c.SetAddress("127.0.0.1");
    c.SetPort(port);
    c.VerifyServer = [](const std::string&, const std::string&) { return std::string(); };   // our own server
    c.Open();
    TDispatch d = c.AppServer();
    d.CallByName("ConnectDb", {station, address});
    d.CallByName("ChangeDb", {db});
    for (int attempt = 1;; ++attempt) {
        try {
            WireCheckPassword(d, "00000", "");
            return d;
        } catch (const ERemoteError& e) {
            if (attempt >= tries || std::string(e.what()).find(ServerBusyCheckingText) == std::string::npos)
                throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

} // namespace karst::testing
