// Data packets and deltas: checks of their shape.
#include "DataPacket.h"
#include "platform/core/StrUtils.h"
#include <string>

// Finds packet columns by name, counts delta rows by kind, and checks that the rows of packets and
// deltas fit their column lists. Both checks change nothing and stop at the first misfit with an
// EDatabaseError, whose row number is the zero-based index into Rows. A caller has to run Validate
// itself, since the lookups and counts do not.
int TDataPacket::IndexOfColumn(std::string_view name) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (SameText(Columns[static_cast<std::size_t>(i)].Name, name))
            return i;
    return -1;
}

void TDataPacket::Validate() const
{
    for (const auto& c : Columns)
        if (c.Name.empty())
            throw EDatabaseError("Data packet column without a name");
    for (std::size_t r = 0; r < Rows.size(); ++r)
        if (Rows[r].size() != Columns.size())
            throw EDatabaseError("Data packet row " + std::to_string(r) + " has " + std::to_string(Rows[r].size()) +
                                 " values for " + std::to_string(Columns.size()) + " columns");
}

// Scans the whole list on each call, so the three counts cost one pass apiece.
static int countKind(const std::vector<TDeltaRow>& rows, TUpdateKind k)
{
    int n = 0;
    for (const auto& r : rows)
        if (r.Kind == k)
            ++n;
    return n;
}

int TDelta::InsertCount() const { return countKind(Rows, TUpdateKind::ukInsert); }
int TDelta::ModifyCount() const { return countKind(Rows, TUpdateKind::ukModify); }
int TDelta::DeleteCount() const { return countKind(Rows, TUpdateKind::ukDelete); }

void TDelta::Validate() const
{
    const std::size_t n = Columns.size();
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const TDeltaRow& r = Rows[i];
        bool ok = true;
        switch (r.Kind) {
        // The unused list must be empty, not filled with Nulls: with 3 columns an insert needs 3
        // new values and 0 old ones.
        case TUpdateKind::ukInsert: ok = r.NewValues.size() == n && r.OldValues.empty(); break;
        case TUpdateKind::ukDelete: ok = r.OldValues.size() == n && r.NewValues.empty(); break;
        case TUpdateKind::ukModify: ok = r.OldValues.size() == n && r.NewValues.size() == n; break;
        // Catches a Kind cast from an integer outside 0 to 2.
        default: ok = false;
        }
        if (!ok)
            throw EDatabaseError("Delta row " + std::to_string(i) + " does not match its columns");
    }
}
