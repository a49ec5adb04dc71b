// From login to the menu on the demo account set: Hubrex on loopback, the
// client's data module over a real socket, the wizard's server calls in
// their order (connect, catalog, account set, data version, operators,
// password), the session loads, and the main window's menu and navigator
// built offscreen. Setup (server, account set, window) is outside the timed
// part; the first login is reported apart as the cold figure.
#include "BenchTeardown.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uLogin.h"
#include "uMain.h"
#include "uNavigator.h"
#include "testing/TestServer.h"
#include "uSysComn.h"

#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Env {
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TDmClient> dm;
    std::unique_ptr<TfrmMain> main;

    Env()
    {
        using namespace karst::testing;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        CreateAccountSet(LoopbackHost::Get().Context(), "demo", AccountSetKind::Demo);
        app = std::make_unique<TApplication>();
        dm = std::make_unique<TDmClient>();
        dm->scTillane.SetPort(LoopbackHost::Get().Port());
        dm->scTillane.SetPinnedFingerprint(LoopbackHost::Get().Fingerprint());
        main = std::make_unique<TfrmMain>(nullptr);
    }
    ~Env()
    {
        main.reset();
        dm->scTillane.Close();
        dm.reset();
        karst::testing::LoopbackHost::Stop();   // its connections end before main() returns
    }

    // What the wizard and the main window do between "下一步" on the server
    // page and the menu on the screen.
    void login()
    {
        TfmLogin wizard(nullptr);
        if (!wizard.ConnectServer("127.0.0.1") || !wizard.OpenAccountSet("demo"))
            std::abort();
        wizard.LoadOperators();
        wizard.cbUser->Text = "系统管理员";
        if (!wizard.CheckOperator())
            std::abort();
        LoadSessionSwitches();
        main->ReloadMenu();
        main->LoadSessionSettings();
        app->ProcessMessages();
    }
    void logout()
    {
        dm->scTillane.Close();
        if (main->Navigator)
            main->Navigator->Release();
        main->Navigator = nullptr;
        app->ProcessMessages();
        OperatorID.clear();
        CurrentDBName.clear();
    }
};

Env& env()
{
    return karst::bench::Kept<Env>();
}

void BM_LoginToMenuCold(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        e.login();
        state.PauseTiming();
        e.logout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToMenuCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoginToMenuWarm(benchmark::State& state)
{
    Env& e = env();
    e.login();
    e.logout();
    for (auto _ : state) {
        e.login();
        state.PauseTiming();
        e.logout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToMenuWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    return karst::bench::RunBenchmarks(argc, argv);
}
