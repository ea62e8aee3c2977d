#pragma once

#include <soci/soci.h>

#include <functional>
#include <string>
#include <vector>

#include "model/Messages.hpp"
#include "store/RowReader.hpp"

// What the readers of channel messages share: the columns of a message row and how its details (attachments,
// reactions, polls) are added to a set of messages.
namespace kestrun::store::message_rows {

// ":p<first>, :p<first + 1>, …", `count` of them.
std::string placeholders(std::size_t count, std::size_t first = 0);

// Runs `query` whose IN list is `ids` (bound as :p0, :p1, …) and hands each row to `consume`; compiled
// anew each time, as its text differs with the number of ids.
void forEachRowIn(soci::session& sql, const std::string& query, const std::vector<std::string>& ids,
                  const std::function<void(const RowReader&)>& consume);

// The columns of a message `m` with the reply preview of `r`, the message it answers (LEFT JOIN).
extern const char* const kColumns;
model::Message read(const RowReader& row);

// Reads the details of the messages the query finds, for one kind of detail `d`: the query is
// "SELECT <columns> FROM <table> d <which messages> <order>", with `columns` and `order` naming `d`.
using DetailQuery =
    std::function<void(const std::string& columns, const std::string& table, const std::string& order,
                       const std::function<void(const RowReader&)>&)>;

// Adds attachments, reactions and polls to the messages, with one query for each kind whatever their
// number; a detail of a message that is not among them is left out.
void fillDetails(soci::session& sql, std::vector<model::Message>& messages, const DetailQuery& detailsOf);

// Adds attachments, reactions and polls to the messages from the rows of channel_pages::details, which
// `readRows` hands to its visitor, then the polls' options and votes; a detail of a message that is not
// among them is left out.
void addDetails(soci::session& sql, std::vector<model::Message>& messages,
                const std::function<void(const std::function<void(const RowReader&)>&)>& readRows);

// The messages found by `where` (over `m`, bound as :p0, :p1, …) with every detail, read by their ids.
std::vector<model::Message> select(soci::session& sql, const std::string& where,
                                   const std::vector<std::string>& params);

}  // namespace kestrun::store::message_rows
