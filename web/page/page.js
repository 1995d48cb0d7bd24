// The page: the files chosen, the settings, the batch of recordings run by
// the worker (worker.js, the command compiled to WebAssembly), the table,
// the pictures and the downloads. Its own words in English or Japanese;
// the command's messages as the command writes them.

'use strict';

// ---- Words ----------------------------------------------------------------

const kWords = {
  en: {
    languageButton: '日本語', languageName: 'Language: English; switch to Japanese',
    tagline: 'R-R intervals, resampled and measured in your browser',
    intro: 'Choose recordings of R-R intervals: each is resampled by cubic spline and its heart rate variability figures, spectrum and picture are made on this computer, by the same program as vesk-resample. Nothing is sent anywhere; the page works without a network.',
    chooseHeading: 'Recordings',
    filesLabel: 'R-R files (several at once)',
    dropHint: 'or drop files onto this box',
    formats: 'Plain text (one interval a line), Polar HRM, CSV/TSV tables, WFDB annotations (choose NAME.atr together with NAME.hea), WFDB records (choose NAME.hea with NAME.dat, and NAME.atr for its annotated beats; else the beats are detected), EDF and BDF files, and Garmin FIT files. They are read in the order of their names.',
    settingsHeading: 'Settings',
    unitLabel: 'Unit of the values', unitAuto: 'auto (from the values)', unitMs: 'ms (milliseconds)',
    unitS: 's (seconds)', unitCs: 'cs (1/100 seconds)',
    rateLabel: 'Resampling rate (Hz, 1 to 1000)',
    methodLabel: 'Spectrum', methodWelch: 'Welch periodograms', methodLomb: 'Lomb-Scargle periodogram',
    methodAr: 'Burg autoregressive (order 16)',
    detrendLabel: 'Detrending', detrendLinear: 'linear', detrendConstant: 'mean', detrendNone: 'none',
    detrendSmoothness: 'smoothness priors (λ 500)', detrendLomb: 'mean (Lomb-Scargle)',
    correctLabel: 'Artefact correction', correctNone: 'none (the intervals as read)',
    correctAuto: 'automatic (beat classes)', correctVeryLow: 'threshold: very low (450 ms)',
    correctLow: 'threshold: low (350 ms)', correctMedium: 'threshold: medium (250 ms)',
    correctStrong: 'threshold: strong (150 ms)', correctVeryStrong: 'threshold: very strong (50 ms)',
    epochsLabel: 'Epochs (seconds; empty: the whole recording)',
    settingsNote: 'The defaults are those of vesk-resample. A change of setting runs every recording again.',
    workHeading: 'Progress',
    idle: 'Choose recordings to start.',
    starting: 'Starting…',
    working: (done, total, name) => `${done} of ${total} recordings done; working on ${name}`,
    finished: (total, refused) => `All ${total} recordings done` + (refused ? `, ${refused} refused.` : '.'),
    usageError: 'The settings were refused:',
    engineFailed: (reason) => `The page's engine stopped (${reason}); it starts afresh for the next recording.`,
    summaryHeading: 'Summary', downloadSummary: 'Save summary.csv',
    summaryNote: 'The table vesk-resample --summary writes for these files and settings, every figure to its last digit.',
    recordingsHeading: 'Recordings', noRecordings: 'No recordings yet.',
    statusOk: 'resampled', statusRefused: 'refused', statusWaiting: 'waiting', statusFailed: 'failed',
    messagesHeading: 'What vesk-resample said',
    savesHeading: 'Save',
    saveResampled: 'resampled series', saveSvg: 'picture (SVG)', savePng: 'picture (PNG)',
    saveSpectrum: 'spectrum (JSON)', saveReport: 'report (CSV)',
    pictureLabel: (name) => `Picture of ${name}`,
    pictureLater: 'The picture appears when it is scrolled into view.',
    flaggedHeading: (n) => `Flagged beats (${n})`, noFlagged: 'No beat was flagged.',
    flaggedMore: (n) => `… and ${n} more: save the report for all of them.`,
    flaggedColumns: ['Interval', 'Beat time', 'Interval value', 'Reason'],
    footer: 'Vesk runs entirely inside this page: open the file vesk.html from the disk in any current browser. Nothing is installed and nothing leaves this computer.',
  },
  ja: {
    languageButton: 'English', languageName: '言語：日本語。英語に切り替える',
    tagline: 'R-R 間隔をブラウザでリサンプリングし解析します',
    intro: 'R-R 間隔の記録ファイルを選んでください。各記録は三次スプラインでリサンプリングされ、心拍変動の指標・スペクトル・図がこのコンピューター上で、vesk-resample と同じプログラムによって作られます。データはどこにも送信されません。ネットワークなしで動作します。',
    chooseHeading: '記録ファイル',
    filesLabel: 'R-R ファイル（複数選択可）',
    dropHint: 'またはこの枠にファイルをドロップ',
    formats: 'テキスト（1 行に 1 間隔）、Polar HRM、CSV/TSV 表、WFDB アノテーション（NAME.atr と NAME.hea を一緒に選択）、WFDB レコード（NAME.hea と NAME.dat を選択。NAME.atr も選べばその拍を、なければ心電図から R 波を検出）、EDF・BDF ファイル、Garmin FIT に対応。ファイル名の順に処理します。',
    settingsHeading: '設定',
    unitLabel: '値の単位', unitAuto: '自動（値から判定）', unitMs: 'ミリ秒 (ms)', unitS: '秒 (s)',
    unitCs: '1/100 秒 (cs)',
    rateLabel: 'リサンプリング周波数（Hz、1〜1000）',
    methodLabel: 'スペクトル', methodWelch: 'Welch 法', methodLomb: 'Lomb-Scargle ピリオドグラム',
    methodAr: 'Burg 自己回帰（次数 16）',
    detrendLabel: 'トレンド除去', detrendLinear: '直線', detrendConstant: '平均', detrendNone: 'なし',
    detrendSmoothness: '平滑化事前分布（λ 500）', detrendLomb: '平均（Lomb-Scargle）',
    correctLabel: 'アーチファクト補正', correctNone: 'なし（読み込んだまま）',
    correctAuto: '自動（拍の分類）', correctVeryLow: 'しきい値：非常に弱い（450 ms）',
    correctLow: 'しきい値：弱い（350 ms）', correctMedium: 'しきい値：中（250 ms）',
    correctStrong: 'しきい値：強い（150 ms）', correctVeryStrong: 'しきい値：非常に強い（50 ms）',
    epochsLabel: 'エポック長（秒。空欄なら記録全体）',
    settingsNote: '初期値は vesk-resample と同じです。設定を変えるとすべての記録を処理し直します。',
    workHeading: '進行状況',
    idle: '記録ファイルを選ぶと処理が始まります。',
    starting: '準備中…',
    working: (done, total, name) => `${total} 件中 ${done} 件完了。${name} を処理中`,
    finished: (total, refused) => `${total} 件すべて完了` + (refused ? `（うち ${refused} 件は拒否）。` : '。'),
    usageError: '設定が受け付けられませんでした：',
    engineFailed: (reason) => `処理エンジンが停止しました（${reason}）。次の記録から再起動します。`,
    summaryHeading: '集計表', downloadSummary: 'summary.csv を保存',
    summaryNote: 'これらのファイルと設定で vesk-resample --summary が書く表です (数値も最後の桁まで同じです)。',
    recordingsHeading: '記録ごとの結果', noRecordings: 'まだ記録がありません。',
    statusOk: '処理済み', statusRefused: '拒否', statusWaiting: '待機中', statusFailed: '失敗',
    messagesHeading: 'vesk-resample のメッセージ',
    savesHeading: '保存',
    saveResampled: 'リサンプリング系列', saveSvg: '図（SVG）', savePng: '図（PNG）',
    saveSpectrum: 'スペクトル（JSON）', saveReport: 'レポート（CSV）',
    pictureLabel: (name) => `${name} の図`,
    pictureLater: '図はスクロールして表示されたときに描かれます。',
    flaggedHeading: (n) => `フラグ付きの拍（${n}）`, noFlagged: 'フラグ付きの拍はありません。',
    flaggedMore: (n) => `… ほか ${n} 件。すべてはレポートを保存してご覧ください。`,
    flaggedColumns: ['間隔の番号', '拍の時刻', '間隔の値', '理由'],
    footer: 'Vesk はこのページの中だけで動きます。ディスク上の vesk.html を最新のブラウザで開いてください。インストールは不要で、データがこのコンピューターの外に出ることはありません。',
  },
};

let language = (navigator.languages && navigator.languages[0] || navigator.language || '')
                   .toLowerCase().startsWith('ja') ? 'ja' : 'en';
const word = (key) => kWords[language][key];

function ApplyLanguage() {
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = word(element.dataset.text);
  }
  const button = document.getElementById('language');
  button.textContent = word('languageButton');
  button.lang = language === 'ja' ? 'en' : 'ja';
  button.setAttribute('aria-label', word('languageName'));
  UpdateDetrend();
  for (const recording of recordings) DrawRecording(recording);
  ShowProgress();
}

// ---- The worker -----------------------------------------------------------

const wasmBytes = (() => {
  const text = atob(document.getElementById('vesk-module').textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
})();
const workerUrl = URL.createObjectURL(
    new Blob([document.getElementById('vesk-worker').textContent], {type: 'text/javascript'}));

let worker = null;
let pending = new Map();  // job id -> resolve
let nextJob = 1;

function StartWorker() {
  if (worker) worker.terminate();
  for (const resolve of pending.values()) resolve(null);
  pending = new Map();
  worker = new Worker(workerUrl);
  worker.onmessage = (event) => {
    const message = event.data;
    const resolve = pending.get(message.id);
    if (resolve) {
      pending.delete(message.id);
      resolve(message);
    }
  };
  worker.postMessage({type: 'start', wasm: wasmBytes.buffer.slice(0)});
}

function RunJob(job) {
  return new Promise((resolve) => {
    job.id = nextJob++;
    pending.set(job.id, resolve);
    worker.postMessage({type: 'job', ...job});
  });
}

// ---- Files and settings ---------------------------------------------------

let chosen = [];      // File objects
let recordings = [];  // {input, stem, files, result, article}
let batch = 0;        // the batch now running; an older one stops
let header = null;    // {line, names}
let state = 'idle';   // idle, running, finished, usage
let usageMessages = [];

// Names in code point order, as a C-locale glob of the command orders them.
function ByName(a, b) {
  const x = Array.from(a.name, (c) => c.codePointAt(0));
  const y = Array.from(b.name, (c) => c.codePointAt(0));
  for (let i = 0; i < Math.min(x.length, y.length); ++i) {
    if (x[i] !== y[i]) return x[i] - y[i];
  }
  return x.length - y.length;
}

function StemOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The recordings of the files chosen: every file is an input but those of
// a WFDB record, which the command reads by its header: a header NAME.hea
// chosen with its signal file NAME.dat is one recording, the record NAME.hea
// (its beats from NAME.atr when that is chosen too, else detected in its
// signal); a header chosen with annotations alone (NAME.atr, NAME.qrs) is
// no input of its own, as the command reads annotations with the header of
// their record beside them. Each input's run sees the files of its name
// beside it, as in a folder. This is the one place that knows how the
// command pairs files.
function Plan(files) {
  const sorted = [...files].sort(ByName);
  const stems = new Map();
  for (const file of sorted) {
    const stem = StemOf(file.name);
    if (!stems.has(stem)) stems.set(stem, []);
    stems.get(stem).push(file);
  }
  const endsWith = (file, ext) => file.name.toLowerCase().endsWith(ext);
  const isHeader = (file) => endsWith(file, '.hea');
  const plan = [];
  for (const file of sorted) {
    const group = stems.get(StemOf(file.name));
    const partners = group.filter((f) => f !== file);
    const record = group.some(isHeader) && group.some((f) => endsWith(f, '.dat'));
    if (record ? !isHeader(file) : isHeader(file) && group.some((f) => !isHeader(f))) continue;
    plan.push({input: file.name, stem: StemOf(file.name), files: [file, ...partners], result: null});
  }
  return plan;
}

function Settings() {
  const value = (id) => document.getElementById(id).value.trim();
  const args = ['--unit', value('unit'), '--rate', value('rate'), '--method', value('method')];
  if (value('method') !== 'lomb') args.push('--detrend', value('detrend'));
  args.push('--correct', value('correct'));
  if (value('epochs') !== '') args.push('--epochs', value('epochs'));
  return args;
}

function OutputsOf(recording) {
  const s = recording.stem;
  return {resampled: s + '.resampled.txt', report: s + '.report.csv',
          spectrum: s + '.spectrum.json', svg: s + '.svg', summary: s + '.summary.csv'};
}

function UpdateDetrend() {
  const lomb = document.getElementById('method').value === 'lomb';
  const detrend = document.getElementById('detrend');
  detrend.disabled = lomb;
  let note = detrend.querySelector('option[data-lomb]');
  if (lomb && !note) {
    note = document.createElement('option');
    note.dataset.lomb = '1';
    note.value = 'constant';
    detrend.append(note);
  }
  if (note) {
    note.textContent = word('detrendLomb');
    note.hidden = !lomb;
    if (lomb) detrend.value = 'constant'; else note.remove();
  }
}

// ---- The batch ------------------------------------------------------------

async function RunBatch() {
  const mine = ++batch;
  StartWorker();
  recordings = Plan(chosen);
  header = null;
  usageMessages = [];
  state = recordings.length ? 'running' : 'idle';
  DrawTable();
  DrawRecordings();
  ShowProgress();
  const settings = Settings();
  for (const recording of recordings) {
    // The row as the command's --summary gives it, the result and the
    // report; then, where the recording was read, the spectrum and the
    // picture (asked for in the same run, a recording too short for a
    // spectrum would be refused, and its row with it).
    const names = OutputsOf(recording);
    const input = ['--', recording.input];
    const runs = [
      {args: [...settings, '-o', names.resampled, '--report', names.report,
              '--summary', names.summary, ...input],
       outputs: {resampled: names.resampled, report: names.report, summary: names.summary}},
      {args: [...settings, '-o', names.resampled, '--spectrum', names.spectrum,
              '--plot', names.svg, ...input],
       outputs: {spectrum: names.spectrum, svg: names.svg}, afterSuccess: true},
    ];
    recording.running = true;
    ShowProgress();
    const result = await RunJob({input: recording.input, runs,
                                 files: recording.files.map((f) => ({name: f.name, blob: f}))});
    if (mine !== batch || result === null) return;  // a newer batch took over
    recording.running = false;
    recording.result = result;
    if (result.type === 'done' && result.status === 2) {
      state = 'usage';
      usageMessages = result.messages;
      ShowProgress();
      return;
    }
    if (result.summary) {
      if (!header) {
        header = {line: result.summary.headerLine, names: result.summary.header};
        DrawHeader();
      }
      AppendRows(result.summary.rows);
    }
    DrawRecording(recording);
    ShowProgress();
  }
  state = recordings.length ? 'finished' : 'idle';
  document.getElementById('download-summary').disabled = !header;
  ShowProgress();
}

function ShowProgress() {
  const progress = document.getElementById('progress');
  const text = document.getElementById('progress-text');
  const usage = document.getElementById('usage-error');
  const done = recordings.filter((r) => r.result).length;
  progress.max = Math.max(1, recordings.length);
  progress.value = done;
  const running = recordings.find((r) => r.running);
  const refused = recordings.filter((r) => r.result && !(r.result.type === 'done' && r.result.status === 0)).length;
  text.textContent = state === 'idle' ? word('idle')
                   : state === 'running' ? (running ? word('working')(done, recordings.length, running.input) : word('starting'))
                   : state === 'finished' ? word('finished')(recordings.length, refused)
                   : '';
  usage.hidden = state !== 'usage';
  usage.replaceChildren();
  if (state === 'usage') {
    const p = document.createElement('p');
    p.textContent = word('usageError');
    const pre = document.createElement('pre');
    pre.textContent = usageMessages.join('\n');
    usage.append(p, pre);
  }
}

// ---- The table ------------------------------------------------------------

function DrawTable() {
  document.querySelector('#summary thead tr').replaceChildren();
  document.querySelector('#summary tbody').replaceChildren();
  document.getElementById('download-summary').disabled = true;
}

function DrawHeader() {
  const row = document.querySelector('#summary thead tr');
  row.replaceChildren(...header.names.map((name) => {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = name;
    return th;
  }));
}

function AppendRows(rows) {
  const body = document.querySelector('#summary tbody');
  for (const cells of rows) {
    const tr = document.createElement('tr');
    cells.forEach((cell, c) => {
      const td = document.createElement(c === 0 ? 'th' : 'td');
      if (c === 0) td.scope = 'row';
      td.textContent = cell;
      if (header && header.names[c] === 'status') td.className = 'status-' + cell;
      tr.append(td);
    });
    body.append(tr);
  }
}

// The table as the command writes it: the byte order mark, the header and
// each recording's rows in the order of the recordings.
function SummaryBlob() {
  const parts = ['\uFEFF' + header.line + '\r\n'];
  for (const r of recordings) {
    if (r.result && r.result.summary) parts.push(r.result.summary.text);
  }
  return new Blob(parts, {type: 'text/csv'});
}

// ---- The recordings -------------------------------------------------------

const pictures = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const recording = entry.target.recording;
    if (entry.isIntersecting) ShowPicture(recording); else HidePicture(recording);
  }
}, {rootMargin: '1500px 0px'});

function DrawRecordings() {
  const list = document.getElementById('recording-list');
  pictures.disconnect();
  list.replaceChildren();
  if (!recordings.length) {
    const p = document.createElement('p');
    p.dataset.text = 'noRecordings';
    p.textContent = word('noRecordings');
    list.append(p);
  }
  for (const recording of recordings) {
    const article = document.createElement('article');
    article.className = 'recording';
    article.dataset.file = recording.input;
    recording.article = article;
    list.append(article);
    DrawRecording(recording);
  }
}

function Element(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function DrawRecording(recording) {
  const article = recording.article;
  if (!article) return;
  if (recording.figure) pictures.unobserve(recording.figure);
  recording.figure = null;
  recording.shown = false;
  const result = recording.result;
  const ok = result && result.type === 'done' && result.status === 0;
  const status = !result ? 'waiting' : result.type === 'failed' ? 'failed' : ok ? 'ok' : 'refused';
  const heading = Element('h3', null, recording.input + ' ');
  heading.append(Element('span', 'badge status-' + status,
                         word({waiting: 'statusWaiting', failed: 'statusFailed', ok: 'statusOk',
                               refused: 'statusRefused'}[status])));
  const parts = [heading];
  if (result) {
    // The command's words as it said them, but its note of the one-row
    // table it wrote for the page, which the page's own table replaces.
    const lines = (result.messages || []).filter((line) => !line.startsWith('--summary: wrote '));
    const messages = Element('div', 'messages' + (ok ? '' : ' refusal'));
    messages.append(Element('h4', null, word('messagesHeading')), Element('pre', null, lines.join('\n')));
    if (result.type === 'failed') messages.append(Element('p', null, word('engineFailed')(result.reason)));
    parts.push(messages);
    const outputs = result.outputs || {};
    const names = OutputsOf(recording);
    const saves = Element('div', 'saves');
    saves.append(Element('h4', null, word('savesHeading')));
    const add = (kind, label, name, blob) => {
      const button = Element('button', null, `${word(label)}: ${name}`);
      button.type = 'button';
      button.dataset.save = kind;
      button.addEventListener('click', async () => Save(name, await blob()));
      saves.append(button);
    };
    if (outputs.resampled) add('resampled', 'saveResampled', names.resampled, async () => outputs.resampled);
    if (outputs.svg) {
      add('svg', 'saveSvg', names.svg, async () => outputs.svg);
      add('png', 'savePng', recording.stem + '.png', async () => PngOf(outputs.svg));
    }
    if (outputs.spectrum) add('spectrum', 'saveSpectrum', names.spectrum, async () => outputs.spectrum);
    if (outputs.report) add('report', 'saveReport', names.report, async () => outputs.report);
    if (saves.childElementCount > 1) parts.push(saves);
    if (outputs.svg) {
      const figure = Element('figure', 'picture');
      figure.setAttribute('role', 'img');
      figure.setAttribute('aria-label', word('pictureLabel')(recording.input));
      figure.append(Element('p', 'later', word('pictureLater')));
      figure.recording = recording;
      recording.figure = figure;
      recording.shown = false;
      parts.push(figure);
      pictures.observe(figure);
    }
    if (result.flagged) parts.push(FlaggedList(result.flagged));
  }
  article.replaceChildren(...parts);
}

function FlaggedList(flagged) {
  const section = Element('div', 'flagged');
  section.append(Element('h4', null, word('flaggedHeading')(flagged.count)));
  if (!flagged.count) {
    section.append(Element('p', null, word('noFlagged')));
    return section;
  }
  const wanted = ['index', 'beat_time', 'interval', 'reason'].map((c) => flagged.columns.indexOf(c));
  const table = Element('table');
  const head = Element('tr');
  for (const name of word('flaggedColumns')) {
    const th = Element('th', null, name);
    th.scope = 'col';
    head.append(th);
  }
  table.append(Element('thead'), Element('tbody'));
  table.tHead.append(head);
  for (const beat of flagged.beats) {
    const tr = Element('tr');
    for (const c of wanted) tr.append(Element('td', null, c >= 0 ? beat[c] : ''));
    table.tBodies[0].append(tr);
  }
  const wrap = Element('div', 'table-wrap');
  wrap.append(table);
  section.append(wrap);
  if (flagged.count > flagged.beats.length) {
    section.append(Element('p', null, word('flaggedMore')(flagged.count - flagged.beats.length)));
  }
  return section;
}

// A picture is inline SVG while it is near the view, and only its Blob
// otherwise: a day's picture is megabytes of text.
async function ShowPicture(recording) {
  if (recording.shown || !recording.result) return;
  recording.shown = true;
  const text = await recording.result.outputs.svg.text();
  if (!recording.shown) return;
  recording.figure.innerHTML = text.replace(/^<\?xml[^>]*\?>\s*/, '');
}

function HidePicture(recording) {
  if (!recording.shown) return;
  recording.shown = false;
  recording.figure.replaceChildren(Element('p', 'later', word('pictureLater')));
}

// ---- Saving ---------------------------------------------------------------

function Save(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The PNG of a picture: its SVG drawn by the browser at the picture's size.
async function PngOf(svg) {
  const url = URL.createObjectURL(svg);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext('2d').drawImage(image, 0, 0);
    return await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  } finally {
    URL.revokeObjectURL(url);
  }
}

// ---- Wiring ---------------------------------------------------------------

function Choose(files) {
  chosen = Array.from(files);
  RunBatch();
}

document.getElementById('files').addEventListener('change', (event) => Choose(event.target.files));
const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (event.dataTransfer.files.length) Choose(event.dataTransfer.files);
});
for (const id of ['unit', 'rate', 'method', 'detrend', 'correct', 'epochs']) {
  document.getElementById(id).addEventListener('change', () => {
    if (id === 'method') UpdateDetrend();
    if (chosen.length) RunBatch();
  });
}
document.getElementById('download-summary').addEventListener('click', () => {
  if (header) Save('summary.csv', SummaryBlob());
});
document.getElementById('language').addEventListener('click', () => {
  language = language === 'ja' ? 'en' : 'ja';
  ApplyLanguage();
});

ApplyLanguage();
DrawRecordings();
StartWorker();
