// The T-SQL translator: every SQL text that a client or the server sends is
// rewritten into SQLite statements here, so that the differences of dialect
// stay in one place. A text becomes a list of statements (batches without
// separators are split at statement keywords); each statement is either SQL
// for SQLite or a procedure call for the registry. Translations are cached
// by text. The translator knows the column types of the current database,
// so that '+' between texts and a number compared with a text column come
// out as the original server computed them.
#pragma once
#include "platform/sql/SqlTypes.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace karst::sql {

// What kind of value a column holds, as far as the translator cares.
enum class ValueKind : std::uint8_t { Unknown, Text, Number, Date };

// Column types of one database: table -> column -> kind, names without
// regard to case. The session fills it from the database's schema.
class SchemaInfo {
public:
    void addColumn(std::string_view table, std::string_view column, ValueKind kind);
    // Kind of table.column; Unknown when either is unknown.
    ValueKind columnKind(std::string_view table, std::string_view column) const;
    // Kind of a column searched in the given tables (first match), then in
    // every table when the column's kind is the same wherever it occurs.
    ValueKind columnKind(const std::vector<std::string>& tables, std::string_view column) const;
    bool hasTable(std::string_view table) const;
    void clear();
    bool empty() const { return tables_.empty(); }
    // The kind a declared column type gives (VARCHAR -> Text, INT -> Number ...).
    static ValueKind kindFromDecl(std::string_view declaredType);

private:
    // Keys are upper-cased names.
    std::unordered_map<std::string, std::unordered_map<std::string, ValueKind>> tables_;
    std::unordered_map<std::string, ValueKind> anyTable_;   // Unknown when ambiguous
};

enum class StatementKind : std::uint8_t { Select, Insert, Update, Delete, Exec, Other };

// One argument of an EXEC in a text: "@name = value" (name empty when given
// by position). Values are literals.
struct ExecArgument {
    std::string name;
    Variant value;
};

struct TranslatedStatement {
    StatementKind kind = StatementKind::Other;
    std::string sql;                       // SQLite text (empty for Exec)
    std::string procedure;                 // Exec: the procedure name as written
    std::vector<ExecArgument> arguments;   // Exec: its arguments
};

struct Translation {
    std::vector<TranslatedStatement> statements;
};

class Translator {
public:
    explicit Translator(std::size_t cacheLimit = 4096, std::size_t cacheByteLimit = 2u * 1024u * 1024u);

    // The schema used to type '+' and comparisons. Setting it clears the cache.
    void setSchema(SchemaInfo schema);
    const SchemaInfo& schema() const { return schema_; }

    // The translation of a text, from the cache when the same text was
    // translated before. Raises SqlError for refused statements (ATTACH,
    // DETACH, PRAGMA, VACUUM, extension loading, transaction control) and
    // for texts that cannot be split (an unclosed quote or bracket).
    std::shared_ptr<const Translation> translate(std::string_view tsql);

    // The same without the cache (for tests and measurements).
    Translation translateUncached(std::string_view tsql) const;

    void clearCache()
    {
        cache_.clear();
        cacheBytes_ = 0;
    }
    std::size_t cacheSize() const { return cache_.size(); }
    // The bytes of the cached texts and their translations.
    std::size_t cacheBytes() const { return cacheBytes_; }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    SchemaInfo schema_;
    std::size_t cacheLimit_;
    std::size_t cacheByteLimit_;
    std::size_t cacheBytes_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const Translation>, TextHash, std::equal_to<>> cache_;
};

} // namespace karst::sql
