#pragma once

// A slice of a file as a response body, read piece by piece while it is written: a download or a range of
// one never sits in memory whole. The body owns the open file; its writer owns one 64 KiB buffer.
#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/file.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <utility>

#include "transport/AsioNames.hpp"

namespace kestrun::transport {

struct FileSliceBody {
    struct value_type {
        beast::file file;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    static std::uint64_t size(const value_type& body) { return body.length; }

    class writer {
      public:
        using const_buffers_type = asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(beast::error_code& error) {
            body_.file.seek(body_.offset, error);
            remaining_ = body_.length;
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& error) {
            auto amount = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
            error = {};
            if (amount == 0) return boost::none;
            std::size_t read = body_.file.read(buffer_.data(), amount, error);
            if (error) return boost::none;
            if (read == 0) {
                error = bhttp::error::short_read;
                return boost::none;
            }
            remaining_ -= read;
            return std::make_pair(const_buffers_type(buffer_.data(), read), remaining_ > 0);
        }

      private:
        value_type& body_;
        std::uint64_t remaining_ = 0;
        std::array<char, 64 * 1024> buffer_;
    };
};

}  // namespace kestrun::transport
