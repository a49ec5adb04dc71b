// Placeholders of the posting procedures that SaveBil and SaveCount run
// inside their transactions. They declare the parameters the server and the
// client exchange, check the ids they are given, and answer NotPosted: a bill
// or voucher is never reported as posted before the posting itself exists.
// The bookkeeping modules register the real bodies under the same names.
#include "platform/core/StrUtils.h"
#include "ServerProcedures.h"

using namespace karst::sql;

namespace {

void requireId(ProcCall& c, std::string_view name)
{
    const Variant& v = c[name];
    if (v.isEmptyOrNull() || v.toInt64() <= 0)
        throw SqlError(std::string(name) + " must be the id of a saved header.");
}

void addIfMissing(ProcedureRegistry& r, ProcedureDef def)
{
    if (!r.find(def.name))
        r.add(std::move(def));
}

} // namespace

void RegisterCatalogProcedures(ProcedureRegistry& r);

void RegisterServerProcedures(ProcedureRegistry& r)
{
    RegisterCatalogProcedures(r);
    addIfMissing(r, {"D_createbill",
                     {{"@nBilID", DataType::Integer, 0, ParamDirection::InputOutput},
                      {"@szGIDo", DataType::String, 50, ParamDirection::InputOutput},
                      {"@szUIDo", DataType::String, 50, ParamDirection::InputOutput},
                      {"@szBIDo", DataType::String, 50, ParamDirection::InputOutput},
                      {"@szSIDo", DataType::String, 50, ParamDirection::InputOutput}},
                     {},
                     [](ProcCall& c) {
                         requireId(c, "@nBilID");
                         return NotPosted;
                     }});
    addIfMissing(r, {"D_CW_CreateAccountAgin",
                     {{"@nBilID", DataType::Integer}},
                     {},
                     [](ProcCall& c) {
                         requireId(c, "@nBilID");
                         return NotPosted;
                     }});
    addIfMissing(r, {"D_CW_ModifyAccount",
                     {{"@nBilID", DataType::Integer},
                      {"@nNewBilID", DataType::Integer},
                      {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
                     {},
                     [](ProcCall& c) {
                         requireId(c, "@nBilID");
                         requireId(c, "@nNewBilID");
                         c.set("@ErrorMessage", Variant("凭证过账程序尚未安装，凭证没有保存。"));
                         return NotPosted;
                     }});
}
