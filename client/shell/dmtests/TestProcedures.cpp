// The procedures the wrapper tests call besides the program's: a posting
// that answers chosen codes, and two with rows and output parameters.
#include "testing/TestServer.h"

#include "platform/sql/Session.h"

using namespace karst::sql;

namespace {

// A posting for the tests of the bill save: answers -13 with the four
// record ids set when a staged line's goods id is "BAD13", -1 for "BAD1",
// and posts (0) otherwise.
const bool added = karst::testing::AddTestProcedures([](ProcedureRegistry& r) {
    r.add(karst::testing::CreateBillPosting([](ProcCall& c) {
        Session& s = c.session();
        const Variant id = c["@nBilID"];
        const Variant gid = s.scalar("select min(Gid) from d_BakDly where BilId = ?", {id});
        if (!gid.isEmptyOrNull() && gid.toString() == "BAD13") {
            c.set("@szGIDo", Variant("G13"));
            c.set("@szUIDo", Variant("U13"));
            c.set("@szBIDo", Variant("B13"));
            c.set("@szSIDo", Variant("S13"));
            return -13;
        }
        if (!gid.isEmptyOrNull() && gid.toString() == "BAD1") {
            c.set("@szGIDo", Variant("G1"));
            return -1;
        }
        s.exec("update d_Bilndx set Draft = 2 where BilId = ?", {id});
        return 0;
    }));
    r.add({"t_NoInput", {}, {{"N", DataType::Integer}}, [](ProcCall& c) {
               c.addRow({Variant(1)});
               return 3;
           }});
    // Rows, an input, an in/out and an output parameter.
    r.add({"t_RowsAndOut",
           {{"@in", DataType::Integer, 0, ParamDirection::Input, Variant(2)},
            {"@io", DataType::String, 20, ParamDirection::InputOutput},
            {"@out", DataType::String, 20, ParamDirection::Output}},
           {{"N", DataType::Integer}},
           [](ProcCall& c) {
               const int n = c["@in"].toInt();
               for (int i = 0; i < n; ++i)
                   c.addRow({Variant(i)});
               c.set("@io", Variant(c["@io"].toString() + "!"));
               c.set("@out", Variant(std::to_string(n) + " rows"));
               return 7;
           }});
});

} // namespace
