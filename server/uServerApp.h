// The server program without its window: the home folders, the single-
// instance lock, the procedures, the catalog, the upgrade scripts shipped
// with the program, the account-set templates, and the transport host that
// makes one TKarstServer per client connection. The window and the headless
// mode both run on it.
#pragma once
#include "uRDB.h"
#include "uServerMonitor.h"
#include "Tls.h"
#include <filesystem>
#include <memory>
#include <string>

class TServerHost;
namespace karst { class TInstanceLock; }
namespace spdlog { class logger; }

// The program's title and texts.
inline constexpr const char* ServerTitle = "云杉服务器";
// The text shown when another instance runs ("云杉%s服务程序已经启动,\r\n..."
// with the title for %s).
std::string AlreadyRunningText();
// The version shown in the window and sent in the handshake.
inline constexpr const char* ServerVersionText = "Build 2.0.0";

// Writes one line to the server's log file (and, in headless mode, keeps
// the connection list there); thread-safe.
class THeadlessMonitor : public TServerMonitorState {
public:
    explicit THeadlessMonitor(std::shared_ptr<spdlog::logger> log) : log_(std::move(log)) {}
    void AddConnection(const std::string& computerName, const std::string& address) override;
    void ChangeConnectionCount(int delta) override;

private:
    std::shared_ptr<spdlog::logger> log_;
};

// The log file of a server home ("<home>/log/hubrex.log").
std::shared_ptr<spdlog::logger> OpenServerLog(const std::filesystem::path& home, bool alsoToStderr);

// The server's certificate and key: the files CONFIG.INI [SERVER] CERTFILE
// and KEYFILE name (relative to the home), by default "server.crt" and
// "server.key" in the home, made (owner-only) when neither file exists.
// Raises with a message naming the file when they cannot be used.
karst::remote::TTlsIdentity LoadServerTlsIdentity(const std::filesystem::path& home);

class THubrexServer {
public:
    THubrexServer(std::filesystem::path home, IServerMonitor* monitor, std::shared_ptr<spdlog::logger> log);
    ~THubrexServer();

    // Takes the single-instance lock of the home; false when another
    // instance holds it.
    bool Lock();
    // Start-up: the folders, the procedures, the catalog (every account-set
    // file entered), the shipped upgrade scripts. Raises with a message when
    // the home cannot be used.
    void Prepare();
    // Listens; raises when the address cannot be bound.
    void Start(const std::string& address, int port);
    void Stop();
    int Port() const;
    int ConnectionCount() const;
    // The SHA-256 fingerprint of the certificate the server proves itself
    // with (set by Start); operators compare it with what their client shows.
    const std::string& Fingerprint() const { return fingerprint_; }

    const std::filesystem::path& Home() const { return home_; }
    TServerContext& Context() { return context_; }

private:
    std::filesystem::path home_;
    std::shared_ptr<spdlog::logger> log_;
    TServerContext context_;
    std::unique_ptr<karst::TInstanceLock> lock_;
    std::unique_ptr<TServerHost> host_;
    std::string fingerprint_;
};

// Builds a fresh template of the account-set schema into a temporary file
// of the home (the caller removes it); the demo company when demo is true.
std::filesystem::path BuildAccountSetTemplate(const std::filesystem::path& home, bool demo);

// The upgrade script that repairs an account set ("KarstUpdate"), as shipped.
extern const char* const KarstUpdateScript;
