// Writes under a call's time limit: a write the limit stops has written
// nothing, and a write that went in is answered as done, whatever moment
// the limit strikes (also as the statement ends, after its last row).
// Writes inside the caller's own transaction are left to the caller.
#include "SqlFixture.h"
#include "platform/sql/Internal.h"
#include <sqlite3.h>
#include <chrono>
#include <functional>
#include <string>

using namespace karst::sql;
using karst::sql::testing::HomeFixture;

namespace {

// 2000 source rows, and a table the writes fill, each write with its own tag.
const char* kTaggedWritesSchema = R"(
CREATE TABLE src (v INTEGER PRIMARY KEY);
WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM k WHERE v < 2000) INSERT INTO src SELECT v FROM k;
CREATE TABLE dst (id INTEGER PRIMARY KEY AUTOINCREMENT, tag INTEGER NOT NULL, v INTEGER);
CREATE INDEX dst_tag ON dst (tag);
)";

// The call's deadline is already behind it: the next look the library
// takes at the clock stops the statement.
void deadlinePassed(Session& s)
{
    s.setCallTimeLimit(60000);
    s.state().deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
}

std::int64_t rowsTagged(Session& s, int tag)
{
    return s.scalar("select count(*) from dst where tag = ?", {Variant(tag)}).toInt64();
}

// Counts the gate's turns and whether the session was in a transaction
// when a turn began or ended.
struct TurnCountingGate : WriteGate {
    int entered = 0, left = 0, enteredInTransaction = 0, leftInTransaction = 0;
    bool enter(Session& s) override
    {
        ++entered;
        enteredInTransaction += s.inTransaction() ? 1 : 0;
        return true;
    }
    void leave(Session& s) override
    {
        ++left;
        leftInTransaction += s.inTransaction() ? 1 : 0;
    }
};

struct TimeLimitTest : ::testing::Test {
    HomeFixture fx{kTaggedWritesSchema};
    std::unique_ptr<Session> s = fx.session();
};

// Each form of write outside a transaction is run again and again with the
// deadline passed, writing 1, 2, 3, ... rows (or one row a time through a
// kept statement), so that the library's look at the clock falls on every
// point of a statement in turn: mid-way, as it ends, or never. A write
// answered "stopped" left nothing behind and says it ran out of time; a
// write answered as done is there, with its rows and identity.
TEST_F(TimeLimitTest, AWriteStoppedByTheLimitWroteNothing)
{
    // write(session, tag, i) answers the rows it wrote; rows(i) is what it writes
    struct Case {
        const char* what;
        int runs;
        std::function<std::int64_t(Session&, int, int)> write;
        std::function<std::int64_t(int)> rows;
    } cases[] = {
        {"text, prepared for each run", 700,
         [](Session& x, int tag, int i) {
             return x.execute("insert into dst (tag, v) select " + std::to_string(tag) + ", v from src where v <= " +
                              std::to_string(i))
                 .rowsAffected;
         },
         [](int i) { return std::int64_t{i}; }},
        {"kept statement with markers", 700,
         [](Session& x, int tag, int i) {
             return x.exec("insert into dst (tag, v) select ?, v from src where v <= ?", {Variant(tag), Variant(i)});
         },
         [](int i) { return std::int64_t{i}; }},
        {"one row through the kept shape of its text", 3000,
         [](Session& x, int tag, int) {
             return x.execute("insert into dst (tag, v) values (" + std::to_string(tag) + ", 7)").rowsAffected;
         },
         [](int) { return std::int64_t{1}; }},
        {"two rows in the session's own transaction", 3000,
         [](Session& x, int tag, int) {
             const std::string n = std::to_string(tag);
             return x.execute("insert into dst (tag, v) values (" + n + ", 1) insert into dst (tag, v) values (" + n +
                              ", 2)")
                 .rowsAffected;
         },
         [](int) { return std::int64_t{2}; }},
    };
    int tag = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TurnCountingGate gate;
        s->setWriteGate(&gate);
        int done = 0, stopped = 0, writtenButStopped = 0;
        for (int i = 1; i <= c.runs; ++i) {
            ++tag;
            deadlinePassed(*s);
            bool ok = true;
            std::int64_t answered = 0;
            try {
                answered = c.write(*s, tag, i);
            } catch (const SqlError&) {
                ok = false;
            }
            const bool timedOut = s->callTimedOut();
            s->setCallTimeLimit(0);
            ASSERT_FALSE(s->inTransaction()) << "run " << i;
            const std::int64_t written = rowsTagged(*s, tag);
            if (ok) {
                ++done;
                ASSERT_EQ(written, c.rows(i)) << "run " << i << " answered done";
                ASSERT_EQ(answered, c.rows(i)) << "run " << i;
                ASSERT_EQ(s->lastIdentity(), s->scalar("select max(id) from dst").toInt64()) << "run " << i;
            } else {
                ++stopped;
                EXPECT_TRUE(timedOut) << "run " << i;
                writtenButStopped += written != 0 ? 1 : 0;
            }
        }
        s->setWriteGate(nullptr);
        EXPECT_EQ(writtenButStopped, 0) << done << " done, " << stopped << " stopped";
        // The runs met the limit at many points, and some ran clear of it.
        EXPECT_GT(done, 0);
        EXPECT_GT(stopped, 0);
        // One turn of the gate for each write, taken before its transaction
        // began and given back after it ended.
        EXPECT_EQ(gate.entered, gate.left);
        EXPECT_GE(gate.entered, c.runs / 2);
        EXPECT_EQ(gate.enteredInTransaction, 0);
        EXPECT_EQ(gate.leftInTransaction, 0);
    }
}

// A write inside the caller's transaction is the caller's: the session
// neither commits nor rolls it back, takes no turn of the gate for it, and
// shows nothing to others before the caller commits. Stopped or not, the
// caller ends the transaction, and only what it commits is written.
TEST_F(TimeLimitTest, AWriteInsideTheCallersTransactionIsLeftToTheCaller)
{
    auto other = fx.session();
    TurnCountingGate gate;
    s->setWriteGate(&gate);
    int done = 0, stopped = 0;
    for (int i = 1; i <= 600; ++i) {
        s->begin();
        const int turns = gate.entered;
        deadlinePassed(*s);
        bool ok = true;
        try {
            s->execute("insert into dst (tag, v) select " + std::to_string(i) + ", v from src where v <= " +
                       std::to_string(i));
        } catch (const SqlError&) {
            ok = false;
        }
        ASSERT_EQ(gate.entered, turns) << "run " << i;
        if (ok) {
            ++done;
            ASSERT_TRUE(s->inTransaction()) << "run " << i;
            ASSERT_EQ(rowsTagged(*other, i), 0) << "run " << i;
            s->commit();   // (the limit still passed)
            s->setCallTimeLimit(0);
            ASSERT_EQ(rowsTagged(*s, i), i) << "run " << i;
        } else {
            ++stopped;
            EXPECT_TRUE(s->callTimedOut()) << "run " << i;
            s->rollback();
            s->setCallTimeLimit(0);
            ASSERT_EQ(rowsTagged(*s, i), 0) << "run " << i;
        }
        ASSERT_FALSE(s->inTransaction());
    }
    s->setWriteGate(nullptr);
    EXPECT_GT(done, 0);
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(gate.entered, gate.left);
    EXPECT_EQ(gate.entered, 600);
}

} // namespace
