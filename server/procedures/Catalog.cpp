// The account-set catalog in "master": one row per account set with its
// full name and its database name. The login wizard lists it; creating,
// renaming and deleting an account set keep it.
#include "platform/core/StrUtils.h"
#include "platform/sql/Database.h"
#include "platform/sql/Session.h"
#include "ServerProcedures.h"
#include "database/TemplateBuilder.h"

using namespace karst::sql;

// Keeps the table cs, which pairs each account set's full name with its database name, and exposes
// it through four registered procedures and a few direct functions. The table is probed with a
// plain select, and the schema script runs only when that select raises an SqlError, so repeated
// calls are cheap. The procedures and the lookup by id first go through requireMaster, which
// checks the session's database and then makes sure the table exists. Ids arrive as text and pass
// through catalogId before they reach a query. Refusals are raised as SqlError, while success
// answers 0.
void EnsureCatalog(Session& s)
{
    // The catalog's table is the one of the database schema's "master".
    try {
        s.scalar("select count(*) from cs");
    } catch (const SqlError&) {
        s.executeScript(karst::database::MasterSchema());
    }
}

// Compares the databases of the server home with the catalog by dbname and enters only the missing
// ones, so a second run with no new files returns 0.
int SyncCatalog(Session& s)
{
    EnsureCatalog(s);
    int added = 0;
    for (const std::string& name : s.home().list()) {
        if (s.scalar("select count(*) from cs where dbname = ?", {Variant(name)}).toInt() > 0)
            continue;
        // Only the database name is known here, so it also serves as the full name until the set
        // is renamed.
        s.exec("insert into cs (fullname, dbname) values (?, ?)", {Variant(name), Variant(name)});
        ++added;
    }
    return added;
}

namespace {

void requireMaster(Session& s)
{
    // This check must come before EnsureCatalog, which would otherwise create the catalog table in
    // whatever database the session is on. Letter case does not matter.
    if (!SameText(s.currentDatabase(), MasterDatabase))
        throw SqlError("The account-set catalog is in the database \"master\".");
    EnsureCatalog(s);
}

void requireMaster(ProcCall& c) { requireMaster(c.session()); }

// The catalog id of a text: a whole number and nothing else.
long long catalogId(std::string text)
{
    // Trimming first matters for the length test below: with "12 " stoll would use 2 of 3
    // characters and a good id would be refused.
    text = Trim(text);
    try {
        std::size_t used = 0;
        const long long id = std::stoll(text, &used);
        // stoll stops at the first character that is no digit: "12abc" gives used = 2 against a
        // size of 5 and falls through to the throw. Empty text and numbers too large for long long
        // raise exceptions, caught below, and end in the same SqlError.
        if (used == text.size())
            return id;
    } catch (const std::exception&) {
    }
    throw SqlError("Invalid account-set id \"" + text + "\".");
}

} // namespace

void RegisterCatalogProcedures(ProcedureRegistry& r)
{
    r.add({"Karst_GetCS",
           {},
           {{"FULLNAME", DataType::String, 100}, {"DBNAME", DataType::String, 100}, {"ID", DataType::Integer}},
           [](ProcCall& c) {
               requireMaster(c);
               // The selected columns stand in the same order as the result columns declared
               // above.
               c.setResult(c.session().query("select fullname, dbname, id from cs order by id"));
               return 0;
           }});
    r.add({"Karst_Insertzt",
           {{"@dbName", DataType::String, 100}, {"@szFullname", DataType::String, 100}},
           {},
           [](ProcCall& c) {
               requireMaster(c);
               const std::string db = Trim(c["@dbName"].toString());
               std::string full = Trim(c["@szFullname"].toString());
               CheckDatabaseName(db);
               // A blank full name falls back to the database name, so the list has something to
               // show.
               if (full.empty())
                   full = db;
               if (c.session().scalar("select count(*) from cs where dbname = ?", {Variant(db)}).toInt() > 0)
                   throw SqlError("The account set \"" + db + "\" is already in the catalog.");
               c.session().exec("insert into cs (fullname, dbname) values (?, ?)", {Variant(full), Variant(db)});
               return 0;
           }});
    r.add({"Karst_DeleteZt",
           {{"@ztId", DataType::String, 20}},
           {},
           [](ProcCall& c) {
               requireMaster(c);
               const std::string text = Trim(c["@ztId"].toString());
               const long long id = catalogId(text);
               Session& s = c.session();
               // The name is read before the row goes, because the file can only be found through
               // it afterwards.
               const Variant db = s.scalar("select dbname from cs where id = ?", {Variant(id)});
               if (db.isEmptyOrNull())
                   throw SqlError("There is no account set with the id " + text + ".");
               s.exec("delete from cs where id = ?", {Variant(id)});
               // Refused while any connection has the set open; the catalog
               // row then comes back with the rollback of this call.
               if (s.home().exists(db.toString()))
                   s.deleteDatabase(db.toString());
               return 0;
           }});
    // Changes the full name only; dbname stays, so the entry keeps pointing at the same database.
    // The uniqueness check skips the set's own row, so saving its present name again, or just
    // changing its letter case, is accepted.
    r.add({"Karst_RenameZt",
           {{"@ztId", DataType::String, 20}, {"@szFullname", DataType::String, 100}},
           {},
           [](ProcCall& c) {
               requireMaster(c);
               const std::string text = Trim(c["@ztId"].toString());
               const long long id = catalogId(text);
               const std::string full = Trim(c["@szFullname"].toString());
               if (full.empty())
                   throw SqlError("帐套名称不能为空！");
               Session& s = c.session();
               if (s.scalar("select dbname from cs where id = ?", {Variant(id)}).isEmptyOrNull())
                   throw SqlError("There is no account set with the id " + text + ".");
               // Full names are unique regardless of letter case.
               for (const auto& row : s.query("select id, fullname from cs").rows)
                   if (row[0].toInt() != id && SameText(row[1].toString(), full))
                       throw SqlError(CatalogNameTakenText(full));
               s.exec("update cs set fullname = ? where id = ?", {Variant(full), Variant(id)});
               return 0;
           }});
}

std::string CatalogNameTakenText(const std::string& fullName) { return "帐套名【" + fullName + "】已经存在！"; }

std::string CatalogDatabaseOf(Session& master, const std::string& idText)
{
    // Stands outside the try on purpose: a session on the wrong database still raises, whereas a
    // malformed id merely gives an empty result.
    requireMaster(master);
    long long id = 0;
    try {
        id = catalogId(idText);
    } catch (const SqlError&) {
        return {};
    }
    const Variant db = master.scalar("select dbname from cs where id = ?", {Variant(id)});
    return db.isEmptyOrNull() ? std::string() : db.toString();
}
