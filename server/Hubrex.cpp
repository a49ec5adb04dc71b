// Hubrex, the application server. With a display it shows its window and
// tray icon; with --headless, or when there is no display, it runs as a
// service and logs to "<home>/log/hubrex.log". SIGTERM and SIGINT stop it
// cleanly: connections finish their call in progress, open transactions of
// vanished clients are rolled back, and the lock is released.
//
//   Hubrex [--headless] [--address ADDR] [--port N]
//   Hubrex --create-demo NAME   (make the demo account set when missing, then end)
//   Hubrex --fingerprint        (print the certificate's fingerprint, then end)
//   Hubrex --help               (the options, without touching the display)
//
// The home folder is $HUBREX_HOME, or ~/.local/share/hubrex.
#include "platform/core/Host.h"
#include "platform/sql/Session.h"
#include "uServerApp.h"
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <spdlog/spdlog.h>
#include <string>

#ifdef HUBREX_WITH_WINDOW
#include "ui/uServerWindow.h"
#endif

namespace {

struct Options {
    bool headless = false;
    std::string address = "0.0.0.0";
    int port = 211;
    std::string createDemo;   // --create-demo NAME: make the demo account set and end
    bool fingerprint = false; // --fingerprint: print the certificate's fingerprint and end
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fingerprint")
            o.fingerprint = true;
        else if (a == "--create-demo" && i + 1 < argc)
            o.createDemo = argv[++i];
        else if (a == "--address" && i + 1 < argc)
            o.address = argv[++i];
        else if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long p = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || p < 0 || p > 65535)
                return false;
            o.port = static_cast<int>(p);
        } else if (a.rfind("-platform", 0) == 0 || a.rfind("-display", 0) == 0) {
            ++i;   // Qt's own options
        } else {
            return false;
        }
    }
    return true;
}

bool displayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int runHeadless(const std::filesystem::path& home, const Options& o, sigset_t& stopSignals)
{
    auto log = OpenServerLog(home, true);
    THeadlessMonitor monitor(log);
    THubrexServer server(home, &monitor, log);
    if (!server.Lock()) {
        log->error("{}", AlreadyRunningText());
        return 1;
    }
    try {
        server.Prepare();
        server.Start(o.address, o.port);
    } catch (const std::exception& e) {
        log->error("cannot start: {}", e.what());
        return 2;
    }
    int sig = 0;
    sigwait(&stopSignals, &sig);
    log->info("signal {} received, stopping", sig);
    server.Stop();
    return 0;
}

// Creates the demo account set `name` when the home has none of that name
// (scripts/run uses it before it starts the server); 0 when it exists now.
int createDemo(const std::filesystem::path& home, const std::string& name)
{
    auto log = OpenServerLog(home, true);
    THeadlessMonitor monitor(log);
    THubrexServer server(home, &monitor, log);
    if (!server.Lock()) {
        log->error("{}", AlreadyRunningText());
        return 1;
    }
    try {
        server.Prepare();
        TKarstServer s(server.Context());
        s.ConnectDB(karst::ComputerName(), "127.0.0.1");
        const int rc = s.CreateZT(name, "1");
        if (rc == DatabaseErrorCode(ErrDatabaseExists))
            return 0;
        if (rc != 0) {
            log->error("cannot create the demo account set \"{}\": code {}", name, rc);
            return 2;
        }
        log->info("demo account set \"{}\" created", name);
    } catch (const std::exception& e) {
        log->error("cannot create the demo account set \"{}\": {}", name, e.what());
        return 2;
    }
    return 0;
}

constexpr const char* Usage =
    "usage: Hubrex [--headless] [--address ADDR] [--port N]\n"
    "       Hubrex --create-demo NAME\n"
    "       Hubrex --fingerprint\n"
    "       Hubrex --help\n"
    "\n"
    "  --headless          run without a window (also when there is no display);\n"
    "                      the log goes to <home>/log/hubrex.log\n"
    "  --address ADDR      the address to listen on (default 0.0.0.0)\n"
    "  --port N            the port to listen on (default 211)\n"
    "  --create-demo NAME  create the demo account set NAME when missing, then end\n"
    "  --fingerprint       print the SHA-256 fingerprint of the server's certificate\n"
    "                      (made on first use) and end; tell it to the operators,\n"
    "                      whose client shows it on first connection to compare\n"
    "  --help              print this text and end\n"
    "\n"
    "The home folder is $HUBREX_HOME, or ~/.local/share/hubrex. Every connection\n"
    "is encrypted (TLS 1.3) with the key and certificate server.key and\n"
    "server.crt there, made on first start; CONFIG.INI [SERVER] CERTFILE and\n"
    "KEYFILE name a certificate and key of your own instead. The fingerprint is\n"
    "also logged at start and shown in the server window.\n";

bool helpAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything else: no display, no home, no log.
    if (helpAsked(argc, argv)) {
        std::cout << Usage;
        return 0;
    }
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << Usage;
        return 64;
    }
    // One database connection per client: keep each one small, and let the
    // process hold as many files as the system allows it (the connection
    // cap follows from that number).
    karst::sql::UseLeanPageCache();
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t wanted = files.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(files.rlim_max, 65536);
        if (files.rlim_cur != RLIM_INFINITY && wanted > files.rlim_cur) {
            files.rlim_cur = wanted;
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }
    // The stop signals are taken by one waiting thread, never by the
    // connection threads: block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const std::filesystem::path home = karst::ProgramHome(karst::Program::Hubrex);
    if (o.fingerprint) {
        try {
            std::cout << karst::remote::CertificateFingerprint(LoadServerTlsIdentity(home).CertificatePem) << "\n";
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        return 0;
    }
    if (!o.createDemo.empty())
        return createDemo(home, o.createDemo);
#ifdef HUBREX_WITH_WINDOW
    if (!o.headless && displayAvailable()) {
        // A display that cannot be reached leaves the window offscreen: the
        // server still serves and a stop signal still ends it.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen", 0);
        return RunServerWindow(argc, argv, home, o.address, o.port, stopSignals);
    }
#else
    (void)displayAvailable;
#endif
    return runHeadless(home, o, stopSignals);
}
