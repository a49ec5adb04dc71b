// The filter language of the client data set (internal to platform/data).
//
//   expr    := or
//   or      := and { OR and }
//   and     := not { AND not }
//   not     := NOT not | cmp
//   cmp     := sum [ (= | <> | != | < | <= | > | >=) sum
//                  | [NOT] IN ( sum {, sum} ) | [NOT] LIKE sum | IS [NOT] NULL ]
//   sum     := term { (+ | -) term }
//   term    := unary { (* | /) unary }
//   unary   := - unary | + unary | primary
//   primary := number | 'text' | "text" | field | [field name] | NULL | TRUE
//              | FALSE | ( expr )
//
// Keywords and field names ignore case; operators may touch quotes and
// names ("Red <>'T'and RedOld <>'T'"). "x = Null" tests for Null and
// "x <> Null" for a value. Any other comparison with a Null value is not
// true. A number compared with a text compares as numbers when the text is
// one; a date field compared with a text reads the text as a date. Texts
// compare by the database collation. LIKE takes % for any run and _ for one
// character. Division by zero gives Null.
#pragma once
#include "DataTypes.h"
#include "RecordStore.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace karst::data::Internal {

struct FieldRef {
    int col = 0;
    TFieldType type = TFieldType::ftString;
};

struct Node;

class FilterProgram {
public:
    using Resolver = std::function<std::optional<FieldRef>(std::string_view name)>;
    // Raises EDatabaseError for a syntax error or an unknown field. A blank
    // text gives nullptr (every record passes).
    static std::shared_ptr<FilterProgram> Compile(std::string_view text, const Resolver& resolve);
    bool Matches(const TRecordStore& store, TRecordStore::RecId rec) const;
    ~FilterProgram();

private:
    FilterProgram() = default;
    std::unique_ptr<Node> root_;
};

// Orders two cells of the same column: Null first, numbers by value, texts
// by collation, blobs by bytes. <0, 0, >0.
int CompareCells(const TRecordStore& store, int col, TRecordStore::RecId a, TRecordStore::RecId b);

// Appends a sort key of the text to `out`: two bytes per character, so
// that comparing keys byte by byte (a shorter key first when one is the
// start of the other) orders texts as gbk::collate does. Returns true when
// the key is exact (equal keys mean collate-equal texts); false when the key
// stops at a character without a GBK code or a malformed byte, after which
// collate has to settle equal keys.
bool AppendCollationKey(std::string_view text, std::string& out);

// LIKE matching on UTF-8 texts, ASCII case ignored.
bool LikeMatch(std::string_view text, std::string_view pattern);

} // namespace karst::data::Internal
