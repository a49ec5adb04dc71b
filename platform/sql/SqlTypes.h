// The value types of the SQL layer: typed result columns, result sets of
// Variant rows, and the error the layer raises. The server turns a result set
// into a data packet; procedures build their rows in one.
#pragma once
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karst::sql {

// The data type of a column or a procedure parameter. Boolean columns are
// declared BIT, dates DATE / DATETIME / TIME (stored as text), money MONEY.
enum class DataType : std::uint8_t {
    String,     // VARCHAR(n), CHAR(n), NVARCHAR(n)
    Integer,    // INT, INTEGER, SMALLINT, TINYINT
    LargeInt,   // BIGINT
    Float,      // FLOAT, REAL, DOUBLE, NUMERIC, DECIMAL
    Currency,   // MONEY, SMALLMONEY
    Boolean,    // BIT
    Date,       // DATE, text "yyyy-mm-dd"
    Time,       // TIME, text "hh:nn:ss"
    DateTime,   // DATETIME, SMALLDATETIME, text "yyyy-mm-dd hh:nn:ss"
    Blob,       // BLOB, IMAGE, VARBINARY
    Memo,       // TEXT, NTEXT, MEMO, and VARCHAR without a size
};

const char* DataTypeName(DataType t);

// The data type a declared column type stands for ("varchar(20)" -> String
// with size 20). Unknown declarations count as String; an empty one as
// String too. `size` receives the declared size (0 when none).
DataType DataTypeFromDecl(std::string_view declaredType, int* size = nullptr);

// A value coerced to a data type as the database server converts it: text
// "12" to integer 12, an integer to its text, "" to 0 for numbers, dates
// parsed from text, Null stays Null. Text longer than `size` GBK bytes
// (when size > 0) is cut without splitting a character. Raises SqlError
// ("Error converting data type varchar to int.") when text is not a number.
Variant CoerceValue(const Variant& v, DataType t, int size = 0);

struct Column {
    std::string name;
    DataType type = DataType::String;
    int size = 0;   // declared size (characters in GBK bytes); 0 when none
    // Where the value comes from when it is a table's column (empty for an
    // expression): the provider writes inserted rows back there.
    std::string table{};
    std::string baseName{};
};

// The rows of one query. Column names are looked up without regard to case.
struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Variant>> rows;

    bool empty() const { return rows.empty(); }
    std::size_t rowCount() const { return rows.size(); }
    std::size_t columnCount() const { return columns.size(); }
    // -1 when there is no such column.
    int columnIndex(std::string_view name) const;
    // Raises SqlError when the column does not exist or the row is out of range.
    const Variant& value(std::size_t row, std::string_view column) const;
    const Variant& value(std::size_t row, std::size_t column) const;
};

// An error of the database layer. The message is what the operator sees;
// `code` is SQLite's extended result code, or 0 for errors of this layer
// (refused statements, unknown databases and procedures, conversions).
class SqlError : public Exception {
public:
    explicit SqlError(const std::string& message, int code = 0) : Exception(message), code_(code) {}
    int code() const { return code_; }
private:
    int code_;
};

} // namespace karst::sql
