#include "database/IndexUpkeep.h"
#include "database/TemplateBuilder.h"

#include "platform/core/StrUtils.h"
#include "platform/core/Variant.h"
#include "platform/sql/Session.h"

#include <set>

namespace karst::database {
namespace {

const char* const StampName = "IndexStamp";

// Whether the set is one made from this program's template (it carries the
// template's stamp) whose indexes have not been matched with this schema.
bool due(sql::Session& s, const std::string& stamp)
{
    bool ours = false, current = false;
    sql::ResultSet stamps;
    try {
        stamps = s.query("select SName, SValue from d_SystemData where SName in ('TemplateStamp', ?)", {Variant(StampName)});
    } catch (const sql::SqlError&) {
        return false;   // a database without the system values is no account set of ours
    }
    for (const auto& row : stamps.rows) {
        if (SameText(row[0].toString(), StampName))
            current = row[1].toString() == stamp;
        else
            ours = true;
    }
    return ours && !current;
}

} // namespace

std::string SchemaIndexStamp()
{
    static const std::string stamp = FingerprintOf({&SchemaScripts()});
    return stamp;
}

const std::map<std::string, SchemaIndex>& SchemaIndexes()
{
    static const std::map<std::string, SchemaIndex> indexes = [] {
        std::map<std::string, SchemaIndex> out;
        auto db = sql::Session::openFile(":memory:");
        for (const Script& s : SchemaScripts())
            db->executeScript(s.text);
        for (const auto& row : db->query("select name, tbl_name, sql from sqlite_master where type = 'index' and sql is not null").rows)
            out[UpperCase(row[0].toString())] = {UpperCase(row[1].toString()), row[2].toString()};
        return out;
    }();
    return indexes;
}

IndexRefresh RefreshIndexes(sql::Session& s)
{
    IndexRefresh r;
    const std::string stamp = SchemaIndexStamp();
    if (!due(s, stamp))
        return r;
    sql::Transaction tx(s);
    // Another connection may have done it while this one waited its turn.
    if (!due(s, stamp))
        return r;
    r.checked = true;
    std::set<std::string> tables;
    std::map<std::string, std::string> have;
    for (const auto& row : s.query("select type, name, sql from sqlite_master where type in ('table', 'index')").rows) {
        const std::string name = UpperCase(row[1].toString());
        if (row[0].toString() == "table")
            tables.insert(name);
        else
            have[name] = row[2].isEmptyOrNull() ? std::string() : row[2].toString();
    }
    for (const auto& [name, index] : SchemaIndexes()) {
        const auto it = have.find(name);
        if (it != have.end() && it->second == index.sql)
            continue;
        if (!tables.count(index.table)) {
            ++r.leftOut;
            continue;
        }
        // One index at a time: one the set's columns cannot take leaves the
        // old definition (or none) and the others go on.
        s.savepoint("karst_index");
        try {
            s.executeScript((it != have.end() ? "DROP INDEX \"" + name + "\"; " : std::string()) + index.sql + "; ANALYZE \"" +
                            name + "\"");
            s.releaseSavepoint("karst_index");
            ++r.made;
        } catch (const sql::SqlError&) {
            s.rollbackToSavepoint("karst_index");
            s.releaseSavepoint("karst_index");
            ++r.leftOut;
        }
    }
    if (s.exec("update d_SystemData set SValue = ? where SName = ?", {Variant(stamp), Variant(StampName)}) == 0)
        s.exec("insert into d_SystemData (SName, SValue, Memo) values (?, ?, '')", {Variant(StampName), Variant(stamp)});
    tx.commit();
    return r;
}

} // namespace karst::database
