// The books' check a benchmark runs after a procedure that rewrites the
// books (the start of the books, the year close), outside its timing: the
// stock equals the sum of its movements per goods and warehouse, every cost
// layer the sum of the movements that name it, and every partner's
// receivable and payable the sum of its movements.
#pragma once

#include "platform/sql/Session.h"

namespace karst::bench {

// The number of rows that break the books (0 when they hold).
inline long long BooksFaults(karst::sql::Session& s)
{
    const char* checks[] = {
        "select count(*) from d_stockGoods g left join (select Gid, Sid, sum(Num) as n, sum(Amount) as a from d_StockMove"
        " group by Gid, Sid) m on m.Gid = g.Gid and m.Sid = g.SId"
        " where abs(g.Num - coalesce(m.n, 0)) > 0.000001 or abs(g.Amount - coalesce(m.a, 0)) >= 0.005",
        "select count(*) from (select Gid, Sid, sum(Num) as n, sum(Amount) as a from d_StockMove group by Gid, Sid) m"
        " where (abs(m.n) > 0.000001 or abs(m.a) >= 0.005)"
        " and not exists (select 1 from d_stockGoods g where g.Gid = m.Gid and g.SId = m.Sid)",
        "select count(*) from d_StockBatch b left join (select BatchRec, sum(Num) as n from d_StockMove where BatchRec > 0"
        " group by BatchRec) m on m.BatchRec = b.Rec where abs(b.Num - coalesce(m.n, 0)) > 0.000001",
        "select count(*) from d_Utype u left join (select Uid, sum(YSAmount) as ys, sum(YFAmount) as yf from d_ArapMove"
        " group by Uid) m on m.Uid = u.Id"
        " where abs(u.YSamount - coalesce(m.ys, 0)) >= 0.005 or abs(u.YFamount - coalesce(m.yf, 0)) >= 0.005",
    };
    long long faults = 0;
    for (const char* sql : checks)
        faults += s.scalar(sql).toInt64();
    return faults;
}

} // namespace karst::bench
