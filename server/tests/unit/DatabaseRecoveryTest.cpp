/*
 * Checks how the store behaves when its database fails, from error codes up to live connections.
 * Table tests pin how PostgreSQL and SQLite errors map to a DatabaseFailure, and ReconnectBackoff
 * is driven with computed time points instead of sleeps. The live tests then end PostgreSQL
 * backends or delete an SQLite file, and compare what callers get with what onAvailabilityChange
 * reported. The PostgreSQL tests share a fixture and are skipped unless KESTRUN_TEST_POSTGRES is
 * set. They mostly note the backend's pid, end it through the separate admin session, and look at
 * the pid again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "TestDatabase.hpp"
#include "store/Database.hpp"
#include "store/DatabaseFailure.hpp"
#include "store/DatabaseUnavailable.hpp"
#include "store/Query.hpp"
#include "store/ReconnectBackoff.hpp"
#include "store/SweepLeadership.hpp"

using namespace kestrun;
using std::chrono::milliseconds;
using store::DatabaseFailure;

TEST(DatabaseFailure, PostgresqlErrorsReplaceTheConnectionOnlyWhenItIsGone) {
    // The two-character class of a SQLSTATE is not enough to decide: 57P01, 57P02 and 57P03 mean a
    // lost connection, while 57014 of the same class 57 leaves it usable. The broken flag outranks
    // the code, which is why 23505 appears twice with different results.
    struct Case {
        const char* sqlstate;
        bool connectionBroken;
        DatabaseFailure failure;
    } cases[] = {
        {"23505", false, DatabaseFailure::Statement},       // unique violation
        {"23503", false, DatabaseFailure::Statement},       // foreign key
        {"40001", false, DatabaseFailure::Statement},       // serialization failure: retry, same connection
        {"40P01", false, DatabaseFailure::Statement},       // deadlock
        {"42P01", false, DatabaseFailure::Statement},       // unknown table
        {"53300", false, DatabaseFailure::Statement},       // too many connections, on a live one
        {"08006", false, DatabaseFailure::ConnectionLost},  // connection failure
        {"08003", false, DatabaseFailure::ConnectionLost},  // connection does not exist
        {"57P01", false, DatabaseFailure::ConnectionLost},  // administrator shutdown
        {"57P02", false, DatabaseFailure::ConnectionLost},  // crash shutdown
        {"57P03", false, DatabaseFailure::ConnectionLost},  // cannot connect now: starting up
        {"57014", false, DatabaseFailure::Statement},       // query cancelled
        {"     ", true, DatabaseFailure::ConnectionLost},   // libpq lost the socket, no SQLSTATE
        {"     ", false, DatabaseFailure::Statement},
        {"23505", true, DatabaseFailure::ConnectionLost},  // whatever it says, a broken connection is gone
    };
    // EXPECT lets the loop run on after a wrong row, and the streamed code tells which row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(store::postgresqlFailure(c.sqlstate, c.connectionBroken), c.failure)
            << c.sqlstate << (c.connectionBroken ? " on a broken connection" : "");
    }
}

TEST(DatabaseFailure, SqliteErrorsOfTheFileAreUnavailableAndOfTheDataAreTheStatements) {
    // Primary and extended result codes are mixed on purpose. An extended code keeps its primary
    // code in the low byte: SQLITE_READONLY_DBMOVED is 1032, or 4 * 256 + 8, and has to land where
    // SQLITE_READONLY, 8, does.
    struct Case {
        int result;
        DatabaseFailure failure;
    } cases[] = {
        {SQLITE_CONSTRAINT_UNIQUE, DatabaseFailure::Statement},
        {SQLITE_CONSTRAINT_FOREIGNKEY, DatabaseFailure::Statement},
        {SQLITE_ERROR, DatabaseFailure::Statement},
        {SQLITE_MISMATCH, DatabaseFailure::Statement},
        {SQLITE_CORRUPT, DatabaseFailure::Statement},  // not a passing state: a bug report, not a retry
        {SQLITE_BUSY, DatabaseFailure::Unavailable},
        {SQLITE_READONLY, DatabaseFailure::Unavailable},
        {SQLITE_READONLY_DBMOVED, DatabaseFailure::Unavailable},
        {SQLITE_CANTOPEN, DatabaseFailure::Unavailable},
        {SQLITE_IOERR_WRITE, DatabaseFailure::Unavailable},
    };
    for (const auto& c : cases) EXPECT_EQ(store::sqliteFailure(c.result), c.failure) << c.result;
}

TEST(DatabaseFailure, ItsReasonIsOneLineWithoutTheValuesOfTheStatement) {
    // The line break and tab in the middle must become a single space, and the line break at the
    // end must disappear.
    soci::soci_error error("server closed the connection unexpectedly\n\tThis probably means the server\n");
    error.add_context("while executing \"UPDATE users SET password_hash = :hash\" with :hash=\"geheim\"");
    // Makes sure the bound value really is in what(). Without that, the comparison below would
    // prove nothing about leaving it out.
    ASSERT_NE(std::string(error.what()).find("geheim"), std::string::npos);
    EXPECT_EQ(store::failureReason(error),
              "server closed the connection unexpectedly This probably means the server");
    EXPECT_EQ(store::failureReason(std::runtime_error("plain")), "plain");
}

TEST(ReconnectBackoff, WaitsLongerAfterEachFailedAttemptUpToTheLongestWait) {
    store::ReconnectBackoff backoff(milliseconds(100), milliseconds(400));
    // The clock is read once and all later times are computed from it, so the test neither sleeps
    // nor depends on the speed of the machine.
    auto start = store::ReconnectBackoff::Clock::now();
    EXPECT_TRUE(backoff.mayConnect(start));  // while the database serves, nothing waits
    // The result is true only for the call that turns a serving database into a lost one, so a
    // caller can report the loss once.
    EXPECT_TRUE(backoff.lost(start));
    EXPECT_FALSE(backoff.lost(start));  // the first sign counts, the ones after it do not
    EXPECT_TRUE(backoff.mayConnect(start));
    // During an outage mayConnect is more than a question: the true answer above handed out the
    // attempt, so asking again at the same instant gets false.
    EXPECT_FALSE(backoff.mayConnect(start));  // one attempt per wait, however many callers ask

    // After each failure the next attempt is due after 200, 400, 400 ms.
    auto now = start;
    // The wait doubles from 100 ms and stops at 400. Failures at 0, 200 and 600 ms make attempts
    // due at 200, 600 and 1000 ms. Asking one millisecond early must fail, and the true answer at
    // the due time claims the attempt that the next round reports as failed.
    for (int wait : {200, 400, 400}) {
        EXPECT_FALSE(backoff.attemptFailed(now));
        EXPECT_FALSE(backoff.mayConnect(now + milliseconds(wait - 1))) << wait;
        now += milliseconds(wait);
        EXPECT_TRUE(backoff.mayConnect(now)) << wait;
    }
    // Like lost(), found() is true only on the change itself. Afterwards two calls at the same
    // instant may both connect, which an outage would not allow.
    EXPECT_TRUE(backoff.found());
    EXPECT_FALSE(backoff.found());
    EXPECT_TRUE(backoff.mayConnect(now));
    EXPECT_TRUE(backoff.mayConnect(now));

    // The next loss starts over from the first wait.
    EXPECT_TRUE(backoff.attemptFailed(now));
    // Here the failed attempt is itself the first sign of the loss, so no attempt is free at once
    // as it was after lost(). The wait is 100 ms again, not the 400 reached before.
    EXPECT_FALSE(backoff.mayConnect(now + milliseconds(99)));
    EXPECT_TRUE(backoff.mayConnect(now + milliseconds(100)));
}

TEST(ReconnectBackoff, TellsTheWholeSecondsToTheNextAttempt) {
    store::ReconnectBackoff backoff(milliseconds(1500), milliseconds(1500));
    auto now = store::ReconnectBackoff::Clock::now();
    backoff.attemptFailed(now);
    // Parts of a second round up: 1500 ms left gives 2, and 900 ms left gives 1. At 5000 ms the
    // attempt is 3500 ms overdue and the answer stays at 1.
    EXPECT_EQ(backoff.secondsToNextAttempt(now), 2);
    EXPECT_EQ(backoff.secondsToNextAttempt(now + milliseconds(600)), 1);
    EXPECT_EQ(backoff.secondsToNextAttempt(now + milliseconds(5000)), 1);  // never "now": at least one
}

namespace {

// A pool of one connection on a PostgreSQL database of the test's own, which it can end from outside.
class PostgresqlRecovery : public testing::Test {
  protected:
    // GTEST_SKIP returns from SetUp, and the test body is then not run.
    void SetUp() override {
        if (std::getenv("KESTRUN_TEST_POSTGRES") == nullptr) GTEST_SKIP() << "KESTRUN_TEST_POSTGRES not set";
        test_ = std::make_unique<TestDatabase>("postgresql");
        // With a single connection, the pid a test reads belongs to the connection its next call
        // will lease. A second one could serve that call and hide the loss.
        database_ = std::make_unique<store::Database>(test_->url(), 1);
        // Registered before the first write, so changes_ holds each report from the start. As the
        // last member changes_ is destroyed first, which is why TearDown ends the pool earlier.
        database_->onAvailabilityChange([this](bool available) { changes_.push_back(available); });
        database_->write([](soci::session& sql) { sql << "CREATE TABLE things (name TEXT PRIMARY KEY)"; });
    }
    void TearDown() override {
        // The pool goes before the database it is connected to. TearDown also runs after a skipped
        // SetUp, when both pointers are still null and reset() does nothing.
        database_.reset();
        test_.reset();
    }

    // PostgreSQL gives each connection a server process of its own, so an equal pid later means
    // the same connection and a different one means a replacement.
    int backendPid() {
        return database_->read([](soci::session& sql) {
            int pid = 0;
            sql << "SELECT pg_backend_pid()", soci::into(pid);
            return pid;
        });
    }

    // Ends the connection from the server's side and waits until its process has gone.
    void endFromOutside(int pid) {
        // pg_terminate_backend only sends a signal and may return while the process still runs.
        // Hence the polling below, up to 500 times 10 ms, about five seconds.
        test_->admin() << "SELECT pg_terminate_backend(:pid)", soci::use(pid);
        for (int tries = 0; tries < 500; ++tries) {
            int left = 1;
            test_->admin() << "SELECT count(*) FROM pg_stat_activity WHERE pid = :pid", soci::use(pid),
                soci::into(left);
            if (left == 0) return;
            std::this_thread::sleep_for(milliseconds(10));
        }
        // FAIL leaves only this helper. The calling test goes on, with the failure recorded.
        FAIL() << "backend " << pid << " did not end";
    }

    // A query through the connection's compiled statements: it fails if they outlive their connection.
    std::optional<std::string> preparedName(const std::string& name) {
        return database_->read([&](soci::session& sql) {
            return store::selectOne<std::string>(
                sql, "SELECT name FROM things WHERE name = :name",
                [](const store::RowReader& row) { return row.text(0); }, name);
        });
    }

    void insert(const std::string& name) {
        database_->write(
            [&](soci::session& sql) { sql << "INSERT INTO things (name) VALUES (:n)", soci::use(name); });
    }

    std::unique_ptr<TestDatabase> test_;
    std::unique_ptr<store::Database> database_;
    std::vector<bool> changes_;
};

}  // namespace

TEST_F(PostgresqlRecovery, AConnectionTheServerEndedWhileIdleIsReplacedOnItsNextLease) {
    insert("Anna");
    EXPECT_EQ(preparedName("Anna"), "Anna");
    int before = backendPid();
    endFromOutside(before);

    EXPECT_EQ(preparedName("Anna"), "Anna");  // compiled again on the new connection
    EXPECT_NE(backendPid(), before);
    // The loss and the return are both reported although no caller saw an error.
    EXPECT_EQ(changes_, (std::vector<bool>{false, true}));
}

TEST_F(PostgresqlRecovery, AConnectionLostDuringACallRefusesItAsUnavailableAndServesTheNextOne) {
    insert("Anna");
    int before = backendPid();
    // The backend is ended between two statements of one write. The admin session can do this
    // while the pool's only connection is leased. The second insert then meets the dead
    // connection.
    EXPECT_THROW(database_->write([&](soci::session& sql) {
        sql << "INSERT INTO things (name) VALUES ('Berta')";
        endFromOutside(before);
        sql << "INSERT INTO things (name) VALUES ('Clara')";
    }),
                 store::DatabaseUnavailable);
    // No true yet: the refused write was not repeated on a new connection, and the recovery is
    // reported only with the next call.
    EXPECT_EQ(changes_, (std::vector<bool>{false}));

    EXPECT_EQ(preparedName("Anna"), "Anna");
    EXPECT_EQ(preparedName("Berta"), std::nullopt);  // the transaction went with its connection
    EXPECT_NE(backendPid(), before);
    EXPECT_EQ(changes_, (std::vector<bool>{false, true}));
}

TEST_F(PostgresqlRecovery, AnOrdinarySqlErrorKeepsTheConnection) {
    insert("Anna");
    int before = backendPid();
    EXPECT_THROW(insert("Anna"), soci::soci_error);
    // EXPECT_THROW also accepts types derived from the one it names. The same insert therefore
    // runs again with DatabaseUnavailable caught first, which tells the two apart.
    try {
        insert("Anna");
    } catch (const store::DatabaseUnavailable&) {
        ADD_FAILURE() << "a unique violation was taken for a lost database";
    } catch (const soci::soci_error& error) {
        EXPECT_TRUE(store::isUniqueViolation(error));
    }
    EXPECT_THROW(database_->read([](soci::session& sql) { sql << "SELECT * FROM missing_table"; }),
                 soci::soci_error);
    // PostgreSQL refuses further queries in a failed transaction, so this call also shows that the
    // errors left none open on the connection.
    EXPECT_EQ(backendPid(), before);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(PostgresqlRecovery, SweepLeadershipEndsWithItsConnectionAndIsTakenAgainOnANewOne) {
    store::SweepLeadership first(test_->url(), store::Engine::Postgresql);
    store::SweepLeadership second(test_->url(), store::Engine::Postgresql);
    auto holder = [&] {
        int pid = 0;
        // MAX over no rows is NULL, which COALESCE turns into 0 so that it fits a plain int.
        test_->admin()
            << "SELECT COALESCE(MAX(pid), 0) FROM pg_locks WHERE locktype = 'advisory' AND granted",
            soci::into(pid);
        return pid;
    };
    ASSERT_TRUE(first.lead());
    EXPECT_FALSE(second.lead());
    endFromOutside(holder());

    // The lock is free at this moment, yet first answers false instead of quietly taking it back.
    // That second gets it next shows that first did not hold it.
    EXPECT_FALSE(first.lead());  // its lock went with the connection: it must not go on sweeping
    EXPECT_TRUE(second.lead());
    EXPECT_FALSE(first.lead());  // connected again, and asking, but the other node leads now
    endFromOutside(holder());

    EXPECT_FALSE(second.lead());
    EXPECT_TRUE(first.lead());
}

TEST(SqliteRecovery, AFileDeletedUnderTheServerRefusesWritesAsUnavailableAndMakesNoNewFile) {
    TempFolder folder;
    auto file = folder.path() / "kestrun.db";
    store::Database database("sqlite:" + file.string(), 2);
    std::vector<bool> changes;
    database.onAvailabilityChange([&changes](bool available) { changes.push_back(available); });
    database.write([](soci::session& sql) { sql << "CREATE TABLE things (name TEXT PRIMARY KEY)"; });
    // On POSIX systems open handles keep working on a deleted file, so a write could seem to
    // succeed and then vanish. The log and shared memory files go too; remove() does not mind if
    // one is absent.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);

    // The second attempt meets a pool that already knows of the loss. SQLite by default creates a
    // missing file when opening it, so a careless reconnect would serve an empty database.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(
            database.write([](soci::session& sql) { sql << "INSERT INTO things (name) VALUES ('Anna')"; }),
            store::DatabaseUnavailable);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(changes, (std::vector<bool>{false}));  // told once, not per call
}
