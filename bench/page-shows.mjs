// Waits until the page of a Chromium started with --remote-debugging-port shows a text and draws it.
//   node bench/page-shows.mjs <debugging port> <text>
import WebSocket from 'ws';

const [port, text] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const deadline = Date.now() + 60_000;

async function pageSocket() {
  while (Date.now() < deadline) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const page = targets.find((target) => target.type === 'page');
      if (page) return page.webSocketDebuggerUrl;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
  throw new Error('Chromium shows no page');
}

const socket = new WebSocket(await pageSocket());
await new Promise((resolve) => socket.once('open', resolve));
let id = 0;
const evaluate = (expression) =>
  new Promise((resolve) => {
    id += 1;
    const mine = id;
    const onMessage = (data) => {
      const answer = JSON.parse(data.toString());
      if (answer.id !== mine) return;
      socket.off('message', onMessage);
      resolve(answer.result?.result?.value);
    };
    socket.on('message', onMessage);
    socket.send(JSON.stringify({ id: mine, method: 'Runtime.evaluate', params: { expression, awaitPromise: true } }));
  });
const shows = `!!(document.body && document.body.innerText.includes(${JSON.stringify(text)}))`;
while (!(await evaluate(shows))) {
  if (Date.now() > deadline) throw new Error(`the page never shows "${text}"`);
  await sleep(20);
}
await evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
socket.close();
