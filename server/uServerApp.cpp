// The server program's start-up and its transport host.
#include "uServerApp.h"
#include "uWriteQueue.h"
#include "ServerHost.h"
#include "database/TemplateBuilder.h"
#include "platform/core/FileIO.h"
#include "platform/core/Host.h"
#include "platform/core/MemoryBudget.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uLoginThrottle.h"
#include "uServerConfig.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Starts and stops the server on one home folder: Lock takes the home, Prepare readies its
// folders, procedures, catalog and repair script, and Start reads the limits, sets up the
// transport host and listens. The constructor fills context_, which the host's factory hands to a
// new TKarstServer for each connection, so the limits are written there before the host starts.
// The same context carries the callback that builds account-set templates. Stop interrupts running
// work, ends the host and closes idle writers; the destructor calls it too. Prepare relies on Lock
// having succeeded but does not check it.
const char* const KarstUpdateScript =
    "-- Repairs an account set: builds every index again from its table (an\r\n"
    "-- index that lost rows or kept old ones finds wrong rows) and brings the\r\n"
    "-- data version up to date. A set of a later version keeps its own: it is\r\n"
    "-- not brought down to this one.\r\n"
    "REINDEX\r\n"
    "GO\r\n"
    "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'"
    " and not (upper(trim(SValue)) like 'KTXST%' and upper(trim(SValue)) > 'KTXST200000')\r\n"
    "GO\r\n"
    "insert into d_SystemData (SName, SValue, Memo) select 'Versionno', 'KTXST200000', 'data version after upgrades'"
    " where not exists (select SName from d_SystemData where SName = 'Versionno')\r\n"
    "GO\r\n";

namespace {
// The repair scripts earlier programs wrote: a home that holds one of them
// unchanged gets the program's own instead.
const char* const EarlierKarstUpdateScripts[] = {
    "-- Repairs an account set: builds every index again from its table (an\r\n"
    "-- index that lost rows or kept old ones finds wrong rows) and brings the\r\n"
    "-- data version up to date.\r\n"
    "REINDEX\r\n"
    "GO\r\n"
    "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\n"
    "GO\r\n"
    "insert into d_SystemData (SName, SValue, Memo) select 'Versionno', 'KTXST200000', 'data version after upgrades'"
    " where not exists (select SName from d_SystemData where SName = 'Versionno')\r\n"
    "GO\r\n",
    "-- Repairs an account set: brings its data version up to date.\r\n"
    "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\n"
    "GO\r\n"
    "insert into d_SystemData (SName, SValue, Memo) select 'Versionno', 'KTXST200000', 'data version after upgrades'"
    " where not exists (select SName from d_SystemData where SName = 'Versionno')\r\n"
    "GO\r\n",
};

// Writes the program's repair script unless the home holds one of its own
// (an administrator's edit is kept).
void shipUpdateScript(const fs::path& file)
{
    // With an error code, exists does not throw; a missing file goes straight to the write below.
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string text;
        karst::ReadWholeFile(file, text);
        // The whole text is compared, so a file one byte away from an earlier script counts as
        // edited and stays. When KarstUpdateScript changes, its old text has to join
        // EarlierKarstUpdateScripts, or homes that hold it are taken for edited and never get the
        // new one.
        if (std::find(std::begin(EarlierKarstUpdateScripts), std::end(EarlierKarstUpdateScripts), text) ==
            std::end(EarlierKarstUpdateScripts))
            return;
    }
    karst::WriteWholeFile(file, KarstUpdateScript);
}
} // namespace

std::string AlreadyRunningText()
{
    return std::string("云杉") + ServerTitle + "服务程序已经启动,\r\n不能在本机器上再次运行。";
}

void THeadlessMonitor::AddConnection(const std::string& computerName, const std::string& address)
{
    // The base class locks only while it updates the list, so the logging below runs outside that
    // lock.
    TServerMonitorState::AddConnection(computerName, address);
    if (log_)
        log_->info("workstation {} ({}) connected", computerName, address);
}

void THeadlessMonitor::ChangeConnectionCount(int delta)
{
    // The change and the count read for the log take the lock separately: when two threads change
    // the count at once, both lines may show the final number.
    TServerMonitorState::ChangeConnectionCount(delta);
    if (log_)
        log_->info("connections: {}", ConnectionCount());
}

std::shared_ptr<spdlog::logger> OpenServerLog(const fs::path& home, bool alsoToStderr)
{
    fs::create_directories(home / "log");
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>((home / "log" / "hubrex.log").string()));
    // The log names workstations, operators and addresses: the server's
    // user alone reads it.
    std::error_code ec;
    fs::permissions(home / "log", fs::perms::owner_all, fs::perm_options::replace, ec);
    // The file sink opened the file when it was constructed, so there is already a file here to
    // set the mode on.
    fs::permissions(home / "log" / "hubrex.log", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, ec);
    if (alsoToStderr)
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    auto log = std::make_shared<spdlog::logger>("hubrex", sinks.begin(), sinks.end());
    // Lines of level info and above reach the file at once, so the last ones before a crash are
    // not left in a buffer.
    log->flush_on(spdlog::level::info);
    return log;
}

fs::path BuildAccountSetTemplate(const fs::path& home, bool demo)
{
    // Shared by all calls in the process and atomic, so two connections creating account sets at
    // once get different files. In process 4321 the first call gives new-4321-1.db, and a demo
    // template built next gives new-4321-2-demo.db.
    static std::atomic<int> seq{0};
    const fs::path dir = home / "data" / "templates";
    // Prepare deletes this folder at start-up, so it is made again when a template is needed.
    fs::create_directories(dir);
    const fs::path file =
        dir / ("new-" + std::to_string(::getpid()) + "-" + std::to_string(++seq) + (demo ? "-demo.db" : ".db"));
    karst::database::TemplateOptions o;
    o.kind = demo ? karst::database::TemplateKind::Demo : karst::database::TemplateKind::Empty;
    // The built-in administrator's first password, when the operator of the
    // server has set one; kept with the other secrets.
    o.adminPassword = karst::TSettingsStore(ServerSettingsFile(home)).ReadString("SERVER", "ADMINPASSWORD", "");
    karst::database::BuildTemplate(file, o);
    return file;
}

karst::remote::TTlsIdentity LoadServerTlsIdentity(const fs::path& home)
{
    const auto file = [&home](const char* key, const char* fallback) {
        const std::string named = ReadServerConfig(home, key);
        // A relative name is joined to the home, while an absolute one replaces it, as the path
        // operator / does: "certs/a.crt" becomes <home>/certs/a.crt, but "/etc/a.crt" stays as it
        // is. An empty setting counts as missing and takes the fallback.
        return named.empty() ? home / fallback : home / fs::path(named);
    };
    const fs::path cert = file("CERTFILE", "server.crt");
    const fs::path key = file("KEYFILE", "server.key");
    fs::create_directories(home);
    return karst::remote::LoadTlsIdentity(cert, key, true, "Hubrex " + karst::ComputerName());
}

// The monitor is kept as a plain pointer, so it must outlive the server. The callbacks stored in
// context_ capture copies of the logger and the home instead of this.
THubrexServer::THubrexServer(fs::path home, IServerMonitor* monitor, std::shared_ptr<spdlog::logger> log)
    : home_(std::move(home)), log_(std::move(log))
{
    context_.home = home_;
    context_.monitor = monitor;
    context_.registry = nullptr;   // the global registry
    // Clients reach the server over the network without any proof of who
    // they are: nothing but the login opens an account set's data.
    context_.requireLogin = true;
    if (log_)
        context_.log = [log = log_](const std::string& line) { log->warn("{}", line); };
    context_.buildTemplate = [h = home_](bool demo, bool& removeAfterUse) {
        // Tells the caller that the file was built for this one use and is the caller's to delete.
        removeAfterUse = true;
        return BuildAccountSetTemplate(h, demo);
    };
}

// Does nothing more after an explicit Stop, which has already cleared host_. Connections end here
// while context_, which the factory uses, still exists.
THubrexServer::~THubrexServer() { Stop(); }

bool THubrexServer::Lock()
{
    fs::create_directories(home_);
    // Stays in lock_ until the server object is destroyed; Stop does not give it up.
    lock_ = std::make_unique<karst::TInstanceLock>(home_, "Karst_Mutex_Valdore_Karst");
    return lock_->Acquired();
}

void THubrexServer::Prepare()
{
    for (const char* d : {"backup", "data", "remote/mendown", "remote/menup", "remote/men", "log"})
        fs::create_directories(home_ / d);
    // The home must be writable: every account set and backup lives there.
    const fs::path probe = home_ / "data" / ".write-test";
    {
        std::ofstream f(probe);
        if (!f)
            throw Exception("The server folder " + home_.string() + " cannot be written.");
    }
    // The inner block has closed the stream by now, so the probe is not removed while still open.
    fs::remove(probe);

    // Has to come before Start: the context's null registry stands for this global one, where the
    // connections' calls look for their procedures.
    RegisterServerProcedures(karst::sql::ProcedureRegistry::global());

    karst::sql::Session master(home_);
    const int added = SyncCatalog(master);
    if (added > 0 && log_)
        log_->info("{} account set(s) entered in the catalog", added);

    shipUpdateScript(home_ / "data" / "KarstUpdate.sql");
    // Templates left over by an interrupted creation.
    std::error_code ec;
    // Needs the instance lock, since a second server on this home would delete templates the first
    // is still using. A failure is ignored, and a missing folder is no error.
    fs::remove_all(home_ / "data" / "templates", ec);

    // SaveConnectionString writes exactly "NO" here; a missing key or any other value, "no"
    // included, brings the warning.
    if (ReadServerConfig(home_, "FirstUser") != "NO" && log_)
        log_->warn("the database connection settings have not been saved yet (CONFIG.INI [SERVER])");
}

void THubrexServer::Start(const std::string& address, int port)
{
    // Limits from CONFIG.INI [SERVER]: CALLTIMELIMIT (seconds one call may
    // run, 0 for none), WRITETIMELIMIT (seconds a workstation's SQL text may
    // hold an account set's write turn), MEMORYLIMIT and MAXCONNECTIONS.
    const auto setting = [this](const char* key, long fallback) {
        const std::string text = ReadServerConfig(home_, key);
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        return text.empty() || *end != '\0' || v < 0 ? fallback : v;
    };
    // The file holds seconds and the context milliseconds: CALLTIMELIMIT=90 gives 90000. The
    // current limit is divided first so that, as a fallback, it passes through the same
    // multiplication.
    context_.callTimeLimitMs = static_cast<int>(setting("CALLTIMELIMIT", context_.callTimeLimitMs / 1000) * 1000);
    context_.writeTimeLimitMs = static_cast<int>(setting("WRITETIMELIMIT", context_.writeTimeLimitMs / 1000) * 1000);
    // MEMORYLIMIT: megabytes for requests being decoded and answers being
    // built, all connections together (default: half the machine's memory).
    const long memoryMb = setting("MEMORYLIMIT", static_cast<long>(karst::DefaultMemoryLimit() >> 20));
    // Megabytes become bytes by the shift: 512 gives 536870912. The budget is one object for the
    // whole process, not one for each server.
    karst::TMemoryBudget::Instance().SetLimit(static_cast<std::size_t>(memoryMb) << 20);
    // Runs for each connection and captures this, so the host must be stopped before the server
    // object goes.
    host_ = std::make_unique<TServerHost>([this](const TConnectionInfo& info) -> std::unique_ptr<IServerObject> {
        return std::make_unique<TKarstServer>(context_, info.PeerAddress);
    });
    host_->SetMaxConnections(static_cast<int>(setting("MAXCONNECTIONS", host_->MaxConnections())));
    host_->SetLoginDeadlineMs(context_.loginIdleLimitMs);
    host_->SetAddress(address);
    host_->SetPort(port);
    host_->SetIdentity("Hubrex", ServerVersionText);
    // Loaded before the host starts, so an unusable certificate or key raises while nothing is
    // listening yet.
    host_->SetTlsIdentity(LoadServerTlsIdentity(home_));
    auto log = log_;
    host_->OnLog = [log](const std::string& line) {
        if (log)
            log->warn("{}", line);
    };
    host_->OnConnect = [log](const TConnectionInfo& i) {
        if (log)
            log->info("connection {} from {}:{} ({} {})", i.Id, i.PeerAddress, i.PeerPort, i.ClientProgram,
                      i.ClientVersion);
    };
    host_->OnDisconnect = [log](const TConnectionInfo& i) {
        if (log)
            log->info("connection {} closed", i.Id);
    };
    host_->Start();
    fingerprint_ = host_->Fingerprint();
    if (log_) {
        // Logs the port the host reports, not the one passed in.
        log_->info("{} listening on {}:{}, home {}", ServerTitle, address, host_->Port(), home_.string());
        log_->info("certificate fingerprint (SHA-256): {}", fingerprint_);
        log_->info("memory for calls limited to {} MB", karst::TMemoryBudget::Instance().Limit() >> 20);
    }
}

// Without a host it does nothing, so it may be called before Start or twice.
void THubrexServer::Stop()
{
    if (host_) {
        // Statements still running and password back-offs are stopped, so
        // that their connections end within moments.
        karst::sql::InterruptAllSessions(true);
        TLoginThrottle::Instance().Interrupt(true);
        host_->Stop();
        // Both interrupts cover the whole process, so they are lifted once the connections are
        // gone; otherwise sessions and logins after a new Start would still be interrupted.
        TLoginThrottle::Instance().Interrupt(false);
        karst::sql::InterruptAllSessions(false);
        host_.reset();
        // Comes after the host has ended because a writer is closed only when its queue has no
        // turn held and no open group. The queues themselves live until the process ends, so their
        // writers would otherwise keep the database files open.
        ReleaseIdleWriteSessions();
        if (log_)
            log_->info("stopped");
    }
}

// Reads host_ without a lock, so it must not overlap Start or Stop on another thread. Gives 0
// while no host exists.
int THubrexServer::Port() const { return host_ ? host_->Port() : 0; }
int THubrexServer::ConnectionCount() const { return host_ ? host_->ConnectionCount() : 0; }
