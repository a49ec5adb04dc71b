// A small server object with the shapes of the real one: prepare-then-fetch
// providers, procedure output packets, in/out arguments and errors.
#pragma once
#include "ServerObject.h"
#include "platform/core/StrUtils.h"
#include "platform/data/Params.h"
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>

// Supplies a server object with canned methods and providers, plus counters and recorded deltas
// that let a test see what happened to it. FakeFactory captures the test's FakeServerStats by
// reference, so one stats object spans every FakeServer made through that factory and must outlive
// them all. The SQL text, procedure, database name and call counter belong to each object and
// start afresh with it. Methods 1 and 3 only store their arguments; the providers build packets
// from that state when asked for data, so OpenSQL has to come before pv_qry_Open is read.
struct FakeServerStats {
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    // Guards deltas; the two counters are atomic and are read without it.
    std::mutex mutex;
    std::vector<TDelta> deltas;
};

// The handlers registered in the constructor capture this, so they act on the object that
// registered them and must not be run after it is gone.
class FakeServer : public TServerObject {
public:
    FakeServer(FakeServerStats& stats, const TConnectionInfo& info) : stats_(stats), info_(info)
    {
        ++stats_.created;
        // OpenSQL (1): remembers the text for "pv_qry_Open".
        RegisterMethod(1, "OpenSQL", [this](std::vector<Variant>& a) {
            // at() turns a missing argument into std::out_of_range instead of undefined behaviour.
            sql_ = a.at(0).toString();
            return Variant(0);
        });
        // ExecuteSQL (2): answers the "rows affected" it was told.
        RegisterMethod(2, "ExecuteSQL", [](std::vector<Variant>& a) { return Variant(static_cast<int>(a.at(0).toString().size())); });
        // OpenProc (3): remembers the procedure and its input packet.
        RegisterMethod(3, "OpenProc", [this](std::vector<Variant>& a) {
            proc_ = a.at(0).toString();
            procParams_ = a.at(1);
            return Variant(0);
        });
        // ExecuteProc (4): "d_Get_Systemdata;1" has an input and an output;
        // "d_NoOutputs;1" has none; "d_NeedsInput;1" reads its input.
        RegisterMethod(4, "ExecuteProc", [](std::vector<Variant>& a) {
            std::string name = a.at(0).toString();
            const Variant& packet = a.at(1);
            if (SameText(name, "d_NoOutputs;1")) {
                // The output argument is written in place; the caller passes ByRef as the third
                // argument and finds the packet there. An empty list packs to Null.
                a.at(2) = PackageParams(TParams(), TParamTypes::OutputsOnly());
                return Variant(7);
            }
            // Every procedure name but d_NoOutputs;1 reaches this check, so a Null packet, which
            // stands for no parameters, raises the error.
            if (!packet.isArray())
                throw EVariantError("Variant is not an array");
            TParams in;
            UnpackParams(packet, in);
            TParams out;
            const TParam* p = in.FindParam("@PRM_NAME");   // names match without regard to case
            // Declared in/out so that the OutputsOnly filter keeps it. An input of "Period" comes
            // back as "值:Period"; a packet without the name gives "?".
            out.CreateParam(TFieldType::ftString, "@prm_Return", TParamType::ptInputOutput)
                .SetValue(Variant(p ? "值:" + p->AsString() : std::string("?")));
            a.at(2) = PackageParams(out, TParamTypes::OutputsOnly());
            return Variant(0);
        });
        // SaveBil (5): an out packet with "@nBilID" and a result code.
        RegisterMethod(5, "SaveBil", [](std::vector<Variant>& a) {
            TParams out;
            out.CreateParam(TFieldType::ftInteger, "@nBilID", TParamType::ptInputOutput).SetValue(Variant(123));
            out.CreateParam(TFieldType::ftString, "@szGIDo", TParamType::ptOutput).SetValue(Variant("0000100001"));
            a.at(4) = PackageParams(out, TParamTypes::OutputsOnly());
            // The third argument alone picks the code: "S" gives 0, anything else 1. The output
            // packet is filled in both cases.
            return Variant(a.at(2).toString() == "S" ? 0 : 1);
        });
        RegisterMethod(7, "ChangeDB", [this](std::vector<Variant>& a) {
            db_ = a.at(0).toString();
            if (db_ == "missing")
                throw Exception("数据库“missing”不存在。");
            return Variant(true);
        });
        RegisterMethod(10, "ConnectDB", [this](std::vector<Variant>& a) {
            return Variant(a.at(0).toString() + "@" + a.at(1).toString() + " via " + info_.ClientProgram);
        });
        RegisterMethod(20, "Refresh", [](std::vector<Variant>&) { return Variant(); });
        RegisterMethod(30, "Counter", [this](std::vector<Variant>&) { return Variant(++counter_); });
        RegisterMethod(31, "Echo", [](std::vector<Variant>& a) { return a.empty() ? Variant() : a[0]; });
        RegisterMethod(32, "Sleep", [](std::vector<Variant>& a) {
            std::this_thread::sleep_for(std::chrono::milliseconds(a.at(0).toInt()));
            return Variant(0);
        });
        RegisterProvider(
            "pv_qry_Open",
            [this](const TParams&) {
                // An OpenSQL call with an empty text counts as nothing prepared, too.
                if (sql_.empty())
                    throw Exception("没有准备查询。");
                TDataPacket p;
                p.Columns = {{"id", TFieldType::ftInteger, 0, 0, true},
                             {"sql", TFieldType::ftMemo, 0, 0, false},
                             {"db", TFieldType::ftString, 20, 0, false}};
                // Values stand in column order: id, sql, db. The second row has a Null memo, so a
                // reader meets a missing value among texts.
                p.Rows.push_back({Variant(1), Variant(sql_), Variant(db_)});
                p.Rows.push_back({Variant(2), Variant::null(), Variant("第二行")});
                return p;
            },
            [this](const TDelta& d, int) {
                // The test reads deltas from its own side under the same mutex.
                std::lock_guard<std::mutex> lock(stats_.mutex);
                stats_.deltas.push_back(d);
                return 0;
            });
        RegisterProvider("pv_sp_Open", [this](const TParams&) {
            TDataPacket p;
            p.Columns = {{"Detail", TFieldType::ftString, 101, 0, false}};
            p.Rows.push_back({Variant(proc_)});
            TParams ps;
            // Added first, so that the return value is parameter 0.
            ps.CreateParam(TFieldType::ftInteger, "@RETURN_VALUE", TParamType::ptResult).SetValue(Variant(1));
            // Element [0][1] is the value of the first parameter sent to OpenProc, whatever its
            // name. Without an array packet, the caption is Null.
            ps.CreateParam(TFieldType::ftString, "@Caption", TParamType::ptInput)
                .SetValue(procParams_.isArray() ? procParams_[0][1] : Variant::null());
            ps.CreateParam(TFieldType::ftString, "@Msg", TParamType::ptOutput).SetValue(Variant("完成"));
            p.Params = ps;
            return p;
        });
    }
    ~FakeServer() override { ++stats_.destroyed; }

private:
    FakeServerStats& stats_;
    // Held by value, because ConnectDB still needs it after the constructor's argument is gone.
    TConnectionInfo info_;
    std::string sql_;
    std::string proc_;
    Variant procParams_;
    std::string db_;
    int counter_ = 0;
};

inline TServerObjectFactory FakeFactory(FakeServerStats& stats)
{
    // Each call makes a new object, so a reconnect starts with an empty query and a counter of 0.
    return [&stats](const TConnectionInfo& info) { return std::make_unique<FakeServer>(stats, info); };
}
