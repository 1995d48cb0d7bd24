// The page's worker: runs vesk-resample (the emscripten module above,
// VeskModule) once per recording, on its files copied into the module's
// in-memory file system, and hands back what the command wrote and said.
// One recording at a time, its files removed when it is done: the memory
// holds the largest recording, as one worker of the command does.
//
// Messages from the page:
//   {type: 'start', wasm: ArrayBuffer}      the module's bytes
//   {type: 'job', id, input, files, runs}
//       input: the name the command reads; files: [{name, blob}] (the input
//       and the files beside it, such as a WFDB record's NAME.hea); runs:
//       [{args, outputs, afterSuccess}], the command lines run one after
//       another on the same files, outputs {kind: name} the files each
//       writes; a run with afterSuccess only when the first one succeeded.
// Messages to the page:
//   {type: 'ready'}
//   {type: 'done', id, status, statuses, messages, summary, flagged, outputs}
//       status: the first run's exit status (0, 1, 2), statuses: every
//       run's; messages: the lines they wrote to standard error, each line
//       once; summary: {headerLine, header, rows, text}; flagged: the
//       report's flagged beats (the first kMaxFlagged) and their count;
//       outputs: {kind: Blob}
//   {type: 'failed', id, reason}            the module itself stopped

'use strict';

const kMaxFlagged = 500;
let wasmBytes = null;
let module = null;  // a promise of the module, made afresh after a failure
let lines = [];

function startModule() {
  module = VeskModule({
    wasmBinary: wasmBytes,
    print: (line) => lines.push(line),
    printErr: (line) => lines.push(line),
  });
  return module;
}

// RFC 4180 fields of one line (no line breaks inside: the command writes
// control characters as \xNN or quotes them, and a report's line with a
// quoted line break is read whole by Records below).
function Records(text) {
  const records = [];
  let field = '', record = [], quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') { field += '"'; ++i; } else { quoted = false; }
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      record.push(field); field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      record.push(field); records.push(record); record = []; field = '';
    } else {
      field += c;
    }
  }
  if (field !== '' || record.length > 0) { record.push(field); records.push(record); }
  return records;
}

// The summary the command wrote: its byte order mark and header line, and
// the rest, the recording's rows, as the bytes that --no-header would give.
function SplitSummary(bytes) {
  const text = new TextDecoder('utf-8').decode(bytes);  // drops the mark
  const end = text.indexOf('\r\n');
  const header = text.slice(0, end);
  const rowsText = text.slice(end + 2);
  return {headerLine: header, header: header.split(","), rows: Records(rowsText), text: rowsText};
}

// The flagged beats of a report (index,source,beat_time,interval,flag,reason).
function Flagged(text) {
  const records = Records(text);
  const head = records.shift() || [];
  const flag = head.indexOf('flag');
  const beats = [];
  let count = 0;
  for (const r of records) {
    if (r.length <= flag || r[flag] === '0' || r[flag] === '') continue;
    if (++count <= kMaxFlagged) beats.push(r);
  }
  return {columns: head, beats, count};
}

async function Run(job) {
  const M = await (module || startModule());
  const dir = '/job' + job.id;
  M.FS.mkdir(dir);
  M.FS.chdir(dir);
  try {
    for (const f of job.files) {
      M.FS.writeFile(f.name, new Uint8Array(await f.blob.arrayBuffer()));
    }
    const statuses = [], messages = [], seen = new Set(), outputs = {};
    let summary = null, flagged = null;
    for (const run of job.runs) {
      if (run.afterSuccess && statuses[0] !== 0) break;
      lines = [];
      try {
        statuses.push(M.callMain(run.args));
      } catch (e) {
        module = null;  // aborted (out of memory, say): the next job starts afresh
        return {type: 'failed', id: job.id, reason: String(e && e.message || e),
                messages: messages.concat(lines)};
      }
      for (const line of lines) {
        if (!seen.has(line)) messages.push(line);
        seen.add(line);
      }
      for (const [kind, name] of Object.entries(run.outputs)) {
        let bytes;
        try { bytes = M.FS.readFile(name); } catch (e) { continue; }  // not written
        M.FS.unlink(name);
        if (kind === 'summary') {
          summary = SplitSummary(bytes);
        } else {
          if (kind === 'report') flagged = Flagged(new TextDecoder('utf-8').decode(bytes));
          const type = kind === 'svg' ? 'image/svg+xml' : kind === 'spectrum' ? 'application/json'
                     : kind === 'report' ? 'text/csv' : 'text/plain';
          outputs[kind] = new Blob([bytes], {type});
        }
      }
      if (statuses[statuses.length - 1] === 2) break;  // a usage error: the next would say it too
    }
    const status = statuses[0];
    return {type: 'done', id: job.id, status, statuses, messages, summary, flagged, outputs};
  } finally {
    // Whatever is left: the input, the result the second run wrote again.
    for (const name of M.FS.readdir(dir)) {
      if (name !== '.' && name !== '..') { try { M.FS.unlink(dir + '/' + name); } catch (e) {} }
    }
    M.FS.chdir('/');
    try { M.FS.rmdir(dir); } catch (e) {}
  }
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'start') {
    wasmBytes = message.wasm;
    try {
      await startModule();
      self.postMessage({type: 'ready'});
    } catch (e) {
      self.postMessage({type: 'failed', id: null, reason: String(e && e.message || e)});
    }
  } else if (message.type === 'job') {
    let result;
    try {
      result = await Run(message);
    } catch (e) {
      module = null;
      result = {type: 'failed', id: message.id, reason: String(e && e.message || e), messages: lines};
    }
    self.postMessage(result);
  }
};
