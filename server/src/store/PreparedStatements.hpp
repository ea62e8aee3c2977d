#pragma once

#include <soci/soci.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace kestrun::store {

// One compiled query of a connection, with the values it is bound to.
class PreparedQueryBase {
  public:
    virtual ~PreparedQueryBase() = default;
};

// The statements of one database connection, each compiled the first time its query runs and run again
// with new values after that: compiling costs more than running for the short queries of most requests.
// Only the thread that leased the connection uses it.
class PreparedStatements {
  public:
    static constexpr std::size_t kMaxQueries = 512;

    explicit PreparedStatements(soci::session& connection);

    // The statements of the connection this thread has leased, when `sql` is that connection.
    static PreparedStatements* of(soci::session& sql);

    // Runs the query with the values, visiting its rows until `visit` answers false. Without a compiled
    // statement and no room for another, answers false and runs nothing.
    template <class... Values>
    bool run(const std::string& query, const std::tuple<Values...>& values,
             const std::function<bool(const soci::row&)>& visit);

    // Makes these statements the ones of this thread while it holds the connection.
    class Lease {
      public:
        explicit Lease(PreparedStatements& statements);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

      private:
        PreparedStatements* previous_;
    };

  private:
    template <class... Values>
    struct Query : PreparedQueryBase {
        Query(soci::session& connection, const std::string& text) : statement(connection) {
            std::apply([this](auto&... value) { (statement.exchange(soci::use(value)), ...); }, values);
            statement.exchange(soci::into(row));
            statement.alloc();
            statement.prepare(text);
            statement.define_and_bind();
        }
        std::tuple<Values...> values;
        soci::row row;
        soci::statement statement;  // declared last: bound to the two above
    };

    // Lets go of the rows a query left unread, so that a connection holds no read snapshot between calls.
    void finish(soci::statement& statement);

    soci::session& connection_;
    bool sqlite_;
    std::unordered_map<std::string, std::unique_ptr<PreparedQueryBase>> queries_;
};

template <class... Values>
bool PreparedStatements::run(const std::string& text, const std::tuple<Values...>& values,
                             const std::function<bool(const soci::row&)>& visit) {
    auto found = queries_.find(text);
    Query<Values...>* query = nullptr;
    if (found != queries_.end()) {
        query = dynamic_cast<Query<Values...>*>(found->second.get());
        if (query == nullptr) return false;  // the same text with values of other types: run uncompiled
    } else {
        if (queries_.size() >= kMaxQueries) return false;
        auto compiled = std::make_unique<Query<Values...>>(connection_, text);
        query = compiled.get();
        queries_.emplace(text, std::move(compiled));
    }
    try {
        query->values = values;
        query->statement.execute(false);
        while (query->statement.fetch()) {
            if (!visit(query->row)) break;
        }
        finish(query->statement);
    } catch (...) {
        queries_.erase(text);  // compiled again on the next call, in a known state
        throw;
    }
    return true;
}

}  // namespace kestrun::store
