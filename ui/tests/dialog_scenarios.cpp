// The dialog's scenarios. See dialog_scenarios.h.

#include "ui/tests/dialog_scenarios.h"

#include <algorithm>
#include <utility>

#include "ui/resource.h"

namespace vesk::scenarios {

const char kExample[] = "88\r\n85\r\n92\r\n80\r\n76";
const char kExample4Hz[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";
// m = 333 * 2 / 100 = 6: nothing of the 4 Hz result is left.
const char kExample2Hz[] = "88\r\n84.1544\r\n91.1086\r\n87.5709\r\n81.8332\r\n76\r\n";

namespace {

using K = Step::Kind;

// ---- Steps ------------------------------------------------------------------

Step Of(K kind) {
  Step step;
  step.kind = kind;
  return step;
}
Step Click(int id) {
  Step step = Of(K::Click);
  step.id = id;
  return step;
}
Step Press(Key key) {
  Step step = Of(K::Press);
  step.key = key;
  return step;
}
Step Close() { return Of(K::RequestClose); }
Step Choose(std::string path) {
  Step step = Of(K::ChooseFile);
  step.path = std::move(path);
  return step;
}
Step ChooseInFolder(std::string path, std::string shot) {
  Step step = Choose(std::move(path));
  step.intoFolder = true;
  step.shot = std::move(shot);
  return step;
}
Step Cancel() { return Of(K::CancelFile); }
Step Ok() { return Of(K::AnswerOk); }
Step FailWrites(long long size) {
  Step step = Of(K::FailWrites);
  step.size = size;
  return step;
}
Step ExpectBox(Box box, std::string shot) {
  Step step = Of(K::ExpectBox);
  step.box = std::move(box);
  step.shot = std::move(shot);
  return step;
}
Step OpenFile(std::string shot = {}) {
  Step step = Of(K::ExpectOpenFile);
  step.shot = std::move(shot);
  return step;
}
Step Help(std::string shot = {}) {
  Step step = Of(K::ExpectHelp);
  step.shot = std::move(shot);
  return step;
}
Step Idle() { return Of(K::ExpectIdle); }
Step Focus(int id) {
  Step step = Of(K::ExpectFocus);
  step.id = id;
  return step;
}
Step Checked(std::vector<int> ids) {
  Step step = Of(K::ExpectChecked);
  step.ids = std::move(ids);
  return step;
}
Step File(std::string path, std::string bytes) {
  Step step = Of(K::ExpectFile);
  step.path = std::move(path);
  step.bytes = std::move(bytes);
  return step;
}
Step NoFile(std::string path) {
  Step step = Of(K::ExpectNoFile);
  step.path = std::move(path);
  return step;
}
Step Folder(std::string path) {
  Step step = Of(K::ExpectFolder);
  step.path = std::move(path);
  return step;
}
Step Entries(std::string path, std::vector<std::string> names) {
  Step step = Of(K::ExpectEntries);
  step.path = std::move(path);
  std::sort(names.begin(), names.end());
  step.names = std::move(names);
  return step;
}
Step Ended() { return Of(K::ExpectEnded); }
Step Shot(std::string name) {
  Step step = Of(K::Shot);
  step.shot = std::move(name);
  return step;
}

using Steps = std::vector<Step>;

Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Steps Run() { return {Click(IDC_RUN)}; }
// データ読込, the open-file dialog, and `path` typed in whole.
Steps Load(std::string path, std::string shot = {}) {
  return {Click(IDC_LOAD), OpenFile(std::move(shot)), Choose(std::move(path))};
}
// The box comes, and OK answers it.
Steps Shows(Box box, std::string shot) {
  return {ExpectBox(std::move(box), std::move(shot)), Ok()};
}
Steps Tab(int then) { return {Press(Key::Tab), Focus(then)}; }

Box Error(std::string text) { return {true, "エラー", std::move(text)}; }
Box Unowned(std::string text) { return {false, "エラー", std::move(text)}; }
const Box kDone = {true, "完成", "output.txtに出力しました。"};

Entry FileEntry(std::string path, std::string bytes) {
  return {Entry::Kind::File, std::move(path), std::move(bytes), {}};
}
Entry FolderEntry(std::string path) { return {Entry::Kind::Folder, std::move(path), {}, {}}; }
Entry FifoEntry(std::string path) { return {Entry::Kind::Fifo, std::move(path), {}, {}}; }
Entry LinkEntry(Entry::Kind kind, std::string path, std::string target) {
  return {kind, std::move(path), {}, std::move(target)};
}

// A file whose path does not fit the dialog's 1024-byte buffer.
std::string DeepPath() {
  std::string path = "deep";
  for (int i = 0; i < 6; ++i) path += "/" + std::string(200, 'd');
  return path + "/example.txt";
}

std::string MoreThanTheCapacity() {
  std::string many;
  for (int i = 0; i < 25001; ++i) many += i ? "\r\n80" : "80";
  return many;
}

// ---- The sessions ---------------------------------------------------------------

const std::string kOutput = "心拍データ/output.txt";

Session Commands() {
  return {"commands",
          {
              {"at start: nothing chosen, the focus on データ読込",
               {FileEntry("心拍データ/example.txt", kExample),
                FileEntry("input/bad.txt", "88abc\r\n85")},
               {Shot("main"), Checked({}), Focus(IDC_LOAD), Idle()}},
              {"Escape and close requests do nothing", {}, {Press(Key::Escape), Close(), Idle()}},
              {"Tab moves among the four push buttons in template order, Shift-Tab back",
               {},
               Tab(IDC_RUN) + Tab(IDC_EXIT) + Tab(IDC_HELP_BUTTON) + Tab(IDC_LOAD) +
                   Steps{Press(Key::ShiftTab), Focus(IDC_HELP_BUTTON)} + Tab(IDC_LOAD)},
              {"run at start", {}, Run() + Shows(Error("データを入力してください。"), "no-data")},
              {"load the help text's example from 心拍データ by its full path",
               {},
               Load("心拍データ/example.txt", "open-file-dialog") + Steps{Idle()}},
              {"run without choosing",
               {},
               Run() + Shows(Error("単位と周波数を選択してください。"), "need-unit-and-rate")},
              {"only 秒 chosen",
               {},
               Steps{Click(IDC_UNIT_SECONDS), Checked({IDC_UNIT_SECONDS})} + Run() +
                   Shows(Error("単位と周波数を選択してください。"), "need-rate")},
              {"1/100秒 and 4Hz: output.txt beside the input, whole while the box shows",
               {},
               Steps{Click(IDC_UNIT_CENTISECONDS), Click(IDC_RATE_4HZ),
                     Checked({IDC_UNIT_CENTISECONDS, IDC_RATE_4HZ}), Shot("main-chosen")} +
                   Run() +
                   Steps{ExpectBox(kDone, "done"), File(kOutput, kExample4Hz), Ok(),
                         NoFile("start/output.txt")}},
              {"2Hz and run again: output.txt replaced",
               {},
               Steps{Click(IDC_RATE_2HZ), Checked({IDC_UNIT_CENTISECONDS, IDC_RATE_2HZ})} + Run() +
                   Shows(kDone, "done-2hz") + Steps{File(kOutput, kExample2Hz)}},
              {"cancel the open-file dialog: data and selections unchanged",
               {},
               Steps{Click(IDC_LOAD), OpenFile(), Cancel(), Idle(),
                     Checked({IDC_UNIT_CENTISECONDS, IDC_RATE_2HZ})} +
                   Run() + Shows(kDone, "done-after-cancel") + Steps{File(kOutput, kExample2Hz)}},
              {"help over the main dialog: Enter and Tab do nothing, Escape closes it; opened "
               "again, its close box closes it",
               {},
               {Click(IDC_HELP_BUTTON), Help("help"), Press(Key::Enter), Press(Key::Tab), Help(),
                Press(Key::Escape), Idle(), Click(IDC_HELP_BUTTON), Help(), Close(), Idle(),
                Focus(IDC_HELP_BUTTON)}},
              {"Tab stops at the chosen unit and rate too, as on Windows",
               {},
               Tab(IDC_LOAD) + Tab(IDC_UNIT_CENTISECONDS) + Tab(IDC_RATE_2HZ) + Tab(IDC_RUN) +
                   Tab(IDC_EXIT) + Tab(IDC_HELP_BUTTON) + Tab(IDC_LOAD)},
              {"Enter on the focused データ読込 opens the open-file dialog",
               {},
               Steps{Press(Key::Enter), OpenFile(), Choose("心拍データ/example.txt"), Idle(),
                     Click(IDC_RATE_4HZ)} +
                   Run() + Shows(kDone, "done-after-enter") + Steps{File(kOutput, kExample4Hz)}},
              {"into 心拍データ in the open-file dialog, then the name without its extension",
               {},
               Steps{Click(IDC_LOAD), OpenFile(),
                     ChooseInFolder("心拍データ/example", "open-file-dialog-in-folder"), Idle(),
                     Click(IDC_RATE_2HZ)} +
                   Run() + Shows(kDone, "done-from-folder") + Steps{File(kOutput, kExample2Hz)}},
              {"a failed load: an unowned message, the main dialog stays enabled",
               {},
               Load("input/bad.txt") + Shows(Unowned("入力データが不正です。"), "invalid-input")},
              {"after a failed load a run finds no data, selections or not",
               {},
               Run() + Shows(Error("データを入力してください。"), "no-data-after-failed-load")},
              {"終了 ends the program", {}, {Click(IDC_EXIT), Ended()}},
          }};
}

Session Refusals() {
  const Box badInterval = Error("0以下のR-R間隔があります。入力データを確認してください。");
  const Box writeFailed = Error("output.txtに出力できませんでした。");
  const Box sameFile = Error(
      "output.txtは読み込んだファイルと同じファイルのため、出力できません。"
      "別のフォルダのファイルを読み込んでください。");
  return {
      "refusals",
      {
          {"more than 25000 values",
           {FileEntry("input/many.txt", MoreThanTheCapacity())},
           Load("input/many.txt") +
               Shows(Unowned("入力データが多すぎます。最大データ数は25000です。"),
                     "too-many-values") +
               Run() + Shows(Error("データを入力してください。"), "no-data-after-too-many")},
          {"one value",
           {FileEntry("input/one.txt", "88")},
           Load("input/one.txt") + Steps{Click(IDC_UNIT_CENTISECONDS), Click(IDC_RATE_4HZ)} +
               Run() +
               Shows(Error("データが少なすぎます。2つ以上のデータを入力してください。"),
                     "too-few-values")},
          {"a zero interval",
           {FileEntry("input/zero_interval.txt", "88\r\n0\r\n85")},
           Load("input/zero_interval.txt") + Run() + Shows(badInterval, "bad-interval")},
          {"a span too short for one sample",
           {FileEntry("input/short_span.txt", "880\r\n850")},  // 850 ms at 1 Hz
           Load("input/short_span.txt") + Steps{Click(IDC_UNIT_MILLISECONDS), Click(IDC_RATE_1HZ)} +
               Run() +
               Shows(Error("出力データがありません。単位と周波数を確認してください。"),
                     "no-samples")},
          {"more than 25000 samples",
           {FileEntry("input/long_span.txt", "1\r\n10000")},  // 10000 s at 4 Hz: 40000 samples
           Load("input/long_span.txt") + Steps{Click(IDC_UNIT_SECONDS), Click(IDC_RATE_4HZ)} +
               Run() +
               Shows(
                   Error(
                       "出力データ数が25000を超えます。周波数を下げるか、データを分けてください。"),
                   "too-many-samples")},
          {"a negative first value",
           {FileEntry("input/negative_first.txt", "-5000\r\n850\r\n920")},
           Load("input/negative_first.txt") + Steps{Click(IDC_UNIT_MILLISECONDS)} + Run() +
               Shows(badInterval, "negative-first")},
          {"intervals that do not move the beat time on",
           {FileEntry("input/lost_in_the_sum.txt", "1e20\r\n800\r\n800")},  // 1e20 + 800 == 1e20
           Load("input/lost_in_the_sum.txt") + Run() + Shows(badInterval, "lost-in-the-sum")},
          {"a sum of intervals that overflows",
           {FileEntry("input/huge_sum.txt", "800\r\n1e308\r\n1e308")},
           Load("input/huge_sum.txt") + Run() +
               Shows(Error("R-R間隔の合計が大きすぎます。入力データを確認してください。"),
                     "span-too-large")},
          {"a spline that is not finite",
           {FileEntry("input/not_finite.txt", "1e-300\r\n1e-300\r\n2000")},
           Load("input/not_finite.txt") + Run() +
               Shows(Error("補間結果が数値になりませんでした。入力データを確認してください。"),
                     "not-finite")},
          // The legacy program wrote this result, which swings to -21035 ms,
          // as a success.
          {"a result of 0 or below: the error of a result that is not a number",
           {FileEntry("input/double_detection.txt", "800\r\n810\r\n5\r\n795\r\n800\r\n790")},
           Load("input/double_detection.txt") +
               Steps{Click(IDC_UNIT_MILLISECONDS), Click(IDC_RATE_4HZ)} + Run() +
               Shows(Error("補間結果が数値になりませんでした。入力データを確認してください。"),
                     "not-positive")},
          {"a named pipe is refused at once",
           {FifoEntry("input/fifo.txt")},
           Load("input/fifo.txt") + Shows(Unowned("入力データが不正です。"), "fifo")},
          {"no run got as far as writing", {}, {NoFile("input/output.txt")}},
          {"output.txt loaded from its own folder: never written over",
           {FileEntry("same/output.txt", kExample)},
           Load("same/output.txt") + Steps{Click(IDC_UNIT_CENTISECONDS), Click(IDC_RATE_4HZ)} +
               Run() + Shows(sameFile, "same-file") +
               Steps{File("same/output.txt", kExample), Entries("same", {"output.txt"})}},
          {"output.txt a hard link to the loaded file: the same file, not written",
           {FileEntry("linked/example.txt", kExample),
            LinkEntry(Entry::Kind::HardLink, "linked/output.txt", "linked/example.txt")},
           Load("linked/example.txt") + Run() + Shows(sameFile, "same-file-hard-link") +
               Steps{File("linked/example.txt", kExample),
                     Entries("linked", {"example.txt", "output.txt"})}},
          {"output.txt a symbolic link to the loaded file: not written through",
           {FileEntry("pointed/example.txt", kExample),
            LinkEntry(Entry::Kind::SymLink, "pointed/output.txt", "pointed/example.txt")},
           Load("pointed/example.txt") + Run() + Shows(sameFile, "same-file-output-link") +
               Steps{File("pointed/example.txt", kExample)}},
          {"the loaded file a symbolic link to output.txt: output.txt not written",
           {FileEntry("pointing/output.txt", kExample),
            LinkEntry(Entry::Kind::SymLink, "pointing/rr.txt", "pointing/output.txt")},
           Load("pointing/rr.txt") + Run() + Shows(sameFile, "same-file-input-link") +
               Steps{File("pointing/output.txt", kExample)}},
          {"output.txt cannot be written: no completion message",
           {FolderEntry("blocked/output.txt"), FileEntry("blocked/example.txt", kExample)},
           Load("blocked/example.txt") + Steps{Click(IDC_UNIT_CENTISECONDS)} + Run() +
               Shows(writeFailed, "write-failed") + Steps{Folder("blocked/output.txt")}},
          {"a path too long for the buffer is said, and the data loaded before stays",
           {FileEntry("kept/example.txt", kExample), FileEntry(DeepPath(), kExample)},
           Load("kept/example.txt") + Load(DeepPath()) +
               Shows(
                   Unowned(
                       "ファイルのパスが長すぎます。パスが1023バイト以内のファイルを選択してください。"),
                   "path-too-long") +
               Run() + Shows(kDone, "done-after-long-path") +
               Steps{File("kept/output.txt", kExample4Hz)}},
          {"a full disk: the earlier output.txt stays as it was, no part of the new one left",
           {FileEntry("full/example.txt", kExample),
            FileEntry("full/output.txt", "earlier result\r\n")},
           Load("full/example.txt") + Steps{FailWrites(40)} + Run() +
               Steps{ExpectBox(writeFailed, "write-failed-full-disk"),
                     // The part written is gone before the box shows.
                     Entries("full", {"example.txt", "output.txt"}),
                     File("full/output.txt", "earlier result\r\n"), Ok()}},
          {"終了 ends the program", {}, {Click(IDC_EXIT), Ended()}},
      }};
}

}  // namespace

unsigned NeedsOf(const Row& row) {
  unsigned needs = kNeedsNothing;
  for (const Entry& entry : row.entries) {
    if (entry.kind == Entry::Kind::Fifo) needs |= kNeedsFifo;
    if (entry.kind == Entry::Kind::SymLink) needs |= kNeedsSymLinks;
    if (entry.path.size() > 200) needs |= kNeedsLongPaths;
  }
  for (const Step& step : row.steps) {
    if (step.kind == K::FailWrites) needs |= kNeedsFailingWrites;
  }
  return needs;
}

std::string NeedsText(unsigned needs) {
  std::string text;
  const std::pair<unsigned, const char*> names[] = {
      {kNeedsFifo, "a named pipe"},
      {kNeedsLongPaths, "a path past 260 characters"},
      {kNeedsFailingWrites, "writes that fail as on a full disk"},
      {kNeedsSymLinks, "a symbolic link"},
  };
  for (const auto& [need, name] : names) {
    if ((needs & need) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

const std::vector<Session>& Sessions() {
  static const std::vector<Session> sessions = {Commands(), Refusals()};
  return sessions;
}

const std::vector<int>& UnitAndRateButtons() {
  static const std::vector<int> ids = {IDC_UNIT_SECONDS,      IDC_UNIT_CENTISECONDS,
                                       IDC_UNIT_MILLISECONDS, IDC_RATE_1HZ,
                                       IDC_RATE_2HZ,          IDC_RATE_4HZ};
  return ids;
}

}  // namespace vesk::scenarios
