// The server side of a connection: the interface a server object answers
// (methods by dispatch number or by name, providers by name) and a base class
// that keeps a table of methods and providers. One server object is created
// per client connection by a factory and lives as long as the connection.
#pragma once
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Who is on the other end of a connection.
struct TConnectionInfo {
    int Id = 0;                  // unique per host, from 1
    std::string PeerAddress;     // dotted address; "in-process" without a socket
    int PeerPort = 0;
    std::string ClientProgram;   // from the handshake
    std::string ClientVersion;
};

class IServerObject {
public:
    virtual ~IServerObject() = default;
    // Runs the method with that dispatch number. `args` are in/out: the
    // method may change them, and those the caller passed by reference go
    // back with the answer. An exception becomes an error answer carrying
    // its message.
    virtual Variant Invoke(int dispId, std::vector<Variant>& args) = 0;
    // The dispatch number of a method name, case ignored; -1 when none.
    virtual int GetIDOfName(std::string_view name) const = 0;
    // The provider's data packet (prepare-then-fetch: the packet reflects
    // what the last prepare call set up). `params` are the data set's.
    virtual TDataPacket GetRecords(const std::string& provider, const TParams& params) = 0;
    // Applies a delta through the provider; returns the rows that failed.
    virtual int ApplyUpdates(const std::string& provider, const TDelta& delta, int maxErrors) = 0;
    // Whether the peer has proved who it is (a login). Until then the host
    // keeps its frames small and closes the connection when it idles.
    virtual bool Authenticated() const { return true; }
};

using TServerObjectFactory = std::function<std::unique_ptr<IServerObject>(const TConnectionInfo&)>;

// A server object built from a table: methods registered with a number and
// a name, providers registered with a name.
class TServerObject : public IServerObject {
public:
    using Method = std::function<Variant(std::vector<Variant>& args)>;
    using GetRecordsFn = std::function<TDataPacket(const TParams& params)>;
    using ApplyUpdatesFn = std::function<int(const TDelta& delta, int maxErrors)>;

    void RegisterMethod(int dispId, std::string name, Method method);
    void RegisterProvider(std::string name, GetRecordsFn get, ApplyUpdatesFn apply = {});

    Variant Invoke(int dispId, std::vector<Variant>& args) override;
    int GetIDOfName(std::string_view name) const override;
    TDataPacket GetRecords(const std::string& provider, const TParams& params) override;
    int ApplyUpdates(const std::string& provider, const TDelta& delta, int maxErrors) override;

private:
    struct Entry {
        std::string name;
        Method method;
    };
    struct Provider {
        GetRecordsFn get;
        ApplyUpdatesFn apply;
    };
    std::map<int, Entry> methods_;
    std::map<std::string, int> names_;           // upper-case name -> number
    std::map<std::string, Provider> providers_;  // upper-case name
};

// Error texts of the dispatch layer.
std::string UnknownDispIdText(int dispId);
std::string UnknownNameText(std::string_view name);
std::string UnknownProviderText(std::string_view provider);
