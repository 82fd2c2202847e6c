#include "gtk/bridge_script.h"

#include <nlohmann/json.hpp>

#include "gtk/page_request.h"

namespace shell::gtk {

std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr std::string_view page_world = R"JS(
(() => {
  if (window.__SELVANITE__) return;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  // A large text of an answer comes apart, as the strings of its slices, just before the answer.
  // The answer gets it joined lazily (the engine keeps the pieces apart until the text is first
  // read through: at once for tens of megabytes, that holds the page's thread for a long while)
  // and the pieces themselves under TEXT_PIECES, for a reader that goes through them in turn.
  const TEXT_PIECES = Symbol.for('selvanite.textPieces');
  let textApart = null;
  let textLost = false;
  document.addEventListener('selvanite:reply-text', (event) => {
    if (typeof event.detail === 'string') (textApart ??= []).push(event.detail);
    else textLost = true;
  });
  document.addEventListener('selvanite:reply', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const colon = text.indexOf(':');
    const id = Number(text.slice(0, colon));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const apart = textLost ? null : textApart;
    textApart = null;
    textLost = false;
    let reply;
    try {
      reply = JSON.parse(text.slice(colon + 1));
    } catch (error) {
      call.reject(String(error));
      return;
    }
    if (reply && typeof reply.apart === 'string') {
      if (apart === null || !reply.value || typeof reply.value !== 'object') {
        call.reject('the answer was lost on its way to the page');
        return;
      }
      let whole = '';
      for (const piece of apart) whole += piece;
      reply.value[reply.apart] = whole;
      Object.defineProperty(reply.value, TEXT_PIECES, { value: Object.freeze(apart) });
    }
    if (reply && reply.ok === true) call.resolve(reply.value);
    else call.reject(reply ? reply.value : 'no answer');
  });
  const send = (detail) => new Promise((resolve, reject) => {
    const id = nextCall++;
    pending.set(id, { resolve, reject });
    detail.id = id;
    document.dispatchEvent(new CustomEvent('selvanite:request', { detail }));
  });
  const invoke = (name, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return send({ cmd: String(name), args: text });
  };
  const invokeRaw = (name, body, headers) => {
    let bytes;
    if (typeof body === 'string') bytes = new TextEncoder().encode(body);
    else if (body instanceof Uint8Array) bytes = body;
    else if (ArrayBuffer.isView(body)) bytes = new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
    else bytes = new Uint8Array(body);
    const clean = {};
    for (const [key, value] of Object.entries(headers || {})) clean[String(key).toLowerCase()] = String(value);
    return send({ cmd: String(name), bytes, headers: clean });
  };
  const listen = async (event, callback) => {
    // Kept before the native side knows it, so an event sent meanwhile is not lost.
    const handler = nextListener++;
    listeners.set(handler, { event, callback });
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, handler });
    } catch (error) {
      listeners.delete(handler);
      throw error;
    }
    return () => {
      if (!listeners.delete(handler)) return;
      invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
    };
  };
  // The payload comes as JSON text: read once, by the first listener of the event.
  const emit = (event, text) => {
    let payload;
    let read = false;
    for (const listener of [...listeners.values()]) {
      if (listener.event !== event) continue;
      if (!read) {
        read = true;
        try {
          payload = JSON.parse(text);
        } catch (error) {
          console.error('[bridge] event "' + event + '" is not JSON', error);
          return;
        }
      }
      try {
        listener.callback(payload);
      } catch (error) {
        console.error('[bridge] listener of "' + event + '" failed', error);
      }
    }
  };
  Object.defineProperty(window, '__SELVANITE__', {
    value: Object.freeze({ invoke, invokeRaw, listen, label: LABEL, __emit: emit }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

constexpr std::string_view bridge_world_body = R"JS(
(() => {
  const handler = window.webkit.messageHandlers[HANDLER];
  // Slices of large answers in flight, across every answer being read: as many as one answer
  // keeps (the slice that lands and the next, asked ahead), handed out in turn. Each slice that
  // lands costs the page's thread its share of the engine's pieces and its decoding, so several
  // answers at once would otherwise hold the page far longer than one.
  const SLICES_IN_FLIGHT = 2;
  let slicesOut = 0;
  const waitingSlices = [];
  const sliceTurn = () => {
    if (slicesOut < SLICES_IN_FLIGHT) {
      slicesOut += 1;
      return Promise.resolve();
    }
    return new Promise((resolve) => waitingSlices.push(resolve));
  };
  const sliceDone = () => {
    const next = waitingSlices.shift();
    if (next) next();
    else slicesOut -= 1;
  };
  document.addEventListener('selvanite:request', (event) => {
    const detail = event.detail;
    if (!detail || typeof detail !== 'object' || typeof detail.id !== 'number') return;
    const id = detail.id;
    const reply = (text) =>
      document.dispatchEvent(new CustomEvent('selvanite:reply', { detail: id + ':' + text }));
    const failed = (error) =>
      reply(JSON.stringify({ ok: false, value: String((error && error.message) || error) }));
    // Read slice by slice, each decoded when it has landed and kept as a string of its own, so
    // that no step holds the page's thread for long: WebKit takes seconds to decode a body of
    // hundreds of megabytes at once, and a stream read piece by piece floods the page's thread
    // with the engine's small pieces. The next slice is asked for as soon as the length of this
    // one shows it is not the last, so that the program sends without a pause between two slices.
    const readParked = async (name) => {
      // A slice's turn ends once its bytes are read or it failed, whether or not it is awaited.
      const slice = (from) => {
        const address = ORIGIN + REPLY_PATH + encodeURIComponent(name) + '/' + from;
        const response = sliceTurn().then(() => fetch(address, { headers: { [KEY_HEADER]: KEY } }));
        const bytes = response
          .then((landed) => {
            if (!landed.ok) throw new Error('the answer could not be read (' + landed.status + ')');
            return landed.arrayBuffer();
          })
          .finally(sliceDone);
        bytes.catch(() => {}); // a slice asked for ahead and never read
        return { response, bytes };
      };
      // One decoder for the whole answer: a character cut at a slice's edge waits in it for the
      // rest of its bytes. It keeps a U+FEFF at the start, as a small answer's JSON keeps it: the
      // answer is the command's text, whatever its size.
      const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
      const pieces = [];
      let next = slice(0);
      for (let from = 0; ; from += REPLY_SLICE) {
        const current = next;
        const response = await current.response;
        const announced = Number(response.headers.get('content-length'));
        if (response.ok && announced === REPLY_SLICE) next = slice(from + REPLY_SLICE);
        const bytes = await current.bytes;
        const last = bytes.byteLength < REPLY_SLICE;
        if (!last && announced !== REPLY_SLICE) next = slice(from + REPLY_SLICE);
        pieces.push(decoder.decode(bytes, { stream: !last }));
        // The slice's bytes go now, not at the next collection, which a fast answer outruns.
        if (typeof bytes.transfer === 'function') bytes.transfer(0);
        if (last) return pieces;
      }
    };
    // A large answer waits on the native side: it is read as a stream, never as one message.
    const deliver = (text) => {
      if (typeof text !== 'string' || !text.startsWith('{"parked":')) return reply(text);
      let note;
      try {
        note = JSON.parse(text);
      } catch (error) {
        return failed(error);
      }
      readParked(String(note.parked))
        .then((pieces) => {
          if (note.member === undefined) {
            // Joined lazily, as the page reads the answer through at once anyway.
            let body = '';
            for (const piece of pieces) body += piece;
            return reply(body);
          }
          for (const piece of pieces) document.dispatchEvent(new CustomEvent('selvanite:reply-text', { detail: piece }));
          reply(JSON.stringify({ ok: note.ok, value: note.value, apart: note.member }));
        })
        .catch(failed);
    };
    if (detail.bytes !== undefined) {
      const headers = {};
      for (const [key, value] of Object.entries(detail.headers || {})) headers[String(key)] = String(value);
      headers[KEY_HEADER] = KEY;
      fetch(ORIGIN + INVOKE_PATH + encodeURIComponent(String(detail.cmd)), {
        method: 'POST',
        body: detail.bytes,
        headers,
      }).then((response) => response.text()).then(deliver, failed);
      return;
    }
    handler
      .postMessage(JSON.stringify({ key: KEY, cmd: String(detail.cmd), args: String(detail.args) }))
      .then(deliver, failed);
  });
})();
)JS";

}  // namespace

std::string page_world_script(std::string_view label, std::span<const std::string> plugin_scripts) {
  std::string script = "(() => {\nconst LABEL = " + js_string(label) + ";\n";
  script.append(page_world);
  script.append("})();\n");
  for (const std::string& plugin_script : plugin_scripts) {
    script.append("\n;");
    script.append(plugin_script);
  }
  return script;
}

std::string bridge_world_script(std::string_view invoke_key) {
  std::string script =
      "(() => {\nconst KEY = " + js_string(invoke_key) + ";\nconst HANDLER = " + js_string(message_handler) +
      ";\nconst KEY_HEADER = " + js_string(key_header) + ";\nconst ORIGIN = " + js_string(page_origin) +
      ";\nconst INVOKE_PATH = " + js_string(invoke_path) + ";\nconst REPLY_PATH = " + js_string(reply_path) +
      ";\nconst REPLY_SLICE = " + std::to_string(reply_slice) + ";\n";
  script.append(bridge_world_body);
  script.append("})();\n");
  return script;
}

}  // namespace shell::gtk
