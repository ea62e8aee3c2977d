#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

#include "store/PreparedStatements.hpp"
#include "store/RowReader.hpp"

// Small helpers every repository uses: optional values bind as NULL, and rows are read through one reader.
namespace soci {

// A std::optional binds as NULL when empty and reads NULL as empty.
template <typename T>
struct type_conversion<std::optional<T>> {
    using base_type = typename type_conversion<T>::base_type;

    static void from_base(const base_type& in, indicator ind, std::optional<T>& out) {
        if (ind == i_null) {
            out.reset();
            return;
        }
        T value{};
        type_conversion<T>::from_base(in, ind, value);
        out = std::move(value);
    }

    static void to_base(const std::optional<T>& in, base_type& out, indicator& ind) {
        if (in) {
            type_conversion<T>::to_base(*in, out, ind);
        } else {
            ind = i_null;
        }
    }
};

}  // namespace soci

namespace kestrun::store {

// Every row of the query, each made into a record by `read`.
// Runs the query through the connection's compiled statement, visiting rows until `visit` answers false;
// false when the query has to run uncompiled.
template <class Visit, class... Uses>
bool runPrepared(soci::session& sql, const std::string& query, Visit visit, Uses&&... uses) {
    PreparedStatements* statements = PreparedStatements::of(sql);
    if (statements == nullptr) return false;
    return statements->run(query, std::tuple<std::decay_t<Uses>...>(uses...), visit);
}

template <class Record, class Read, class... Uses>
std::vector<Record> selectAll(soci::session& sql, const std::string& query, Read read, Uses&&... uses) {
    std::vector<Record> records;
    auto keep = [&](const soci::row& row) {
        records.push_back(read(RowReader(row)));
        return true;
    };
    if (runPrepared(sql, query, keep, uses...)) return records;
    soci::rowset<soci::row> rows = ((sql.prepare << query), ..., soci::use(uses));
    for (const soci::row& row : rows) records.push_back(read(RowReader(row)));
    return records;
}

// The first row of the query as a record, or none.
template <class Record, class Read, class... Uses>
std::optional<Record> selectOne(soci::session& sql, const std::string& query, Read read, Uses&&... uses) {
    std::optional<Record> first;
    auto keep = [&](const soci::row& row) {
        first = read(RowReader(row));
        return false;
    };
    if (runPrepared(sql, query, keep, uses...)) return first;
    soci::rowset<soci::row> rows = ((sql.prepare << query), ..., soci::use(uses));
    for (const soci::row& row : rows) return read(RowReader(row));
    return std::nullopt;
}

// The first of the records, or none: for readers that assemble a record from several queries.
template <class Record>
std::optional<Record> firstOf(std::vector<Record> records) {
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
}

}  // namespace kestrun::store
