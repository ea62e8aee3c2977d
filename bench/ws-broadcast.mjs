// The smallest broadcast server on the `ws` package, a reference for the gateway's fan-out: every text a
// connection sends is relayed to every other open connection.
//   node bench/ws-broadcast.mjs <port>
import { WebSocketServer, WebSocket } from 'ws';

const server = new WebSocketServer({ host: '127.0.0.1', port: Number(process.argv[2]), perMessageDeflate: false });
server.on('connection', (socket) => {
  socket.on('message', (data, isBinary) => {
    for (const client of server.clients) {
      if (client !== socket && client.readyState === WebSocket.OPEN) client.send(data, { binary: isBinary });
    }
  });
});
