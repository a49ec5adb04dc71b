// Keeps the indexes of an account set as this program's schema declares
// them. A set made from an older template keeps the index definitions it
// was made with. When a set made from the template (one that carries the
// template's stamp) is opened, each index of the schema scripts that the
// set lacks or holds with another definition is made again, all in one
// transaction, and the set is stamped with the schema's fingerprint, so
// that the next opening reads two rows and does nothing else.
//
// Indexes of the set that the schema does not name stay as they are; an
// index whose table or columns the set does not have is left out (the set
// keeps working with what it has).
#pragma once
#include <map>
#include <string>

namespace karst::sql {
class Session;
}

namespace karst::database {

// The fingerprint of the schema scripts, kept in d_SystemData as
// 'IndexStamp' by the template builder and by RefreshIndexes.
std::string SchemaIndexStamp();

// An index the schema scripts create.
struct SchemaIndex {
    std::string table;   // upper-cased
    std::string sql;     // the statement text the database keeps (sqlite_master.sql)
};
// The schema's indexes by upper-cased name, read from the schema scripts
// run into a database in memory: the texts are exactly those a set made
// from the template keeps.
const std::map<std::string, SchemaIndex>& SchemaIndexes();

struct IndexRefresh {
    bool checked = false;   // the stamps differed and the indexes were compared
    int made = 0;           // indexes created or made again
    int leftOut = 0;        // indexes the set's tables cannot take
};

// Brings the indexes of the session's current database up to the schema
// (see above). Outside a transaction; raises SqlError when the set cannot
// be written (nothing of the refresh is then kept).
IndexRefresh RefreshIndexes(sql::Session& s);

} // namespace karst::database
