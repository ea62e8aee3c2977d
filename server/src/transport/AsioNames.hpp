#pragma once

// The short names every transport file uses for Asio and Beast. Only the light headers that the names need,
// so that including this costs next to nothing; each file includes the parts of Asio and Beast it uses
// itself.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace boost::asio::ip {
class tcp;
}
namespace boost::beast::http {}
namespace boost::beast::websocket {}

namespace kestrun::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
// Errors come back as values: a client that goes away is the normal end of a connection, not an exception.
inline constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

}  // namespace kestrun::transport
