#pragma once

// What the listener, the HTTP sessions, the WebSocket upgrades and shutdown share: the options, the I/O
// context and the worker pool, the quotas and budgets, and the index of open connections. The server owns
// one for its whole run; everything else refers to it. The order of the members is the order of their
// destruction, backwards: see the notes beside them.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <csignal>
#include <cstddef>

#include "http/OutputQueue.hpp"
#include "http/WebSocket.hpp"
#include "ops/AddressQuota.hpp"
#include "ops/DescriptorLimit.hpp"
#include "transport/AsioNames.hpp"
#include "transport/HttpServer.hpp"
#include "transport/IdleConnections.hpp"
#include "transport/OpenConnections.hpp"
#include "transport/OutputRelief.hpp"

namespace kestrun::transport {

struct ServerState {
    ServerState(ServerOptions serverOptions, RequestHandler requestHandler,
                http::SocketAcceptor socketAcceptor, ops::Metrics& serverMetrics)
        : options(std::move(serverOptions)),
          unauthenticated(this->options.unauthenticated_per_address),
          reserve(this->options.descriptor_reserve),
          handler(std::move(requestHandler)),
          sockets(std::move(socketAcceptor)),
          metrics(serverMetrics),
          outputBudget(this->options.max_unsent_total_bytes),
          io(static_cast<int>(this->options.io_threads)),
          workers(this->options.worker_threads),
          acceptor(io),
          signals(io, SIGINT, SIGTERM),
          connections(outputBudget) {}

    ServerOptions options;
    // Before everything that holds slots of it or descriptors: destroyed after them.
    ops::AddressQuota unauthenticated;
    ops::DescriptorReserve reserve;
    RequestHandler handler;
    http::SocketAcceptor sockets;
    ops::Metrics& metrics;
    // Before the I/O objects: links that their handlers still hold give their bytes back when they go.
    http::OutputBudget outputBudget;
    const OutputRelief outputRelief = [this](const SocketLink& asking, std::size_t bytes) {
        return connections.relieve(asking, bytes);
    };
    asio::io_context io;
    asio::thread_pool workers;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    std::atomic<bool> stopping{false};
    OpenConnections connections;
    IdleConnections idle;
};

}  // namespace kestrun::transport
