// The main and help dialogs through the headless backend: each table row is
// what the user does and the message boxes it must bring up, in order.
//
// The tool's state lives for the whole process and its selections are
// sticky, so the first session starts from the fresh state of the process
// (ctest runs each test in a process of its own).

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_manager.h"
#include "platform/headless/headless_driver.h"
#include "ui/dialogs.h"
#include "ui/resource.h"
#include "tests/support/scratch_files.h"

namespace {

namespace fs = std::filesystem;
using vesk::platform::ControlKind;
using vesk::platform::DialogManager;
using vesk::platform::HeadlessDriver;
using vesk::platform::Key;
using H = HeadlessDriver;
using Actions = std::vector<H::Action>;

const std::string kMain = "Vesk -心拍R-R間隔データ補間プログラム- Ver1.4";
const std::string kHelp = "Vesk -心拍R-R間隔データ補間プログラム- ヘルプ";

struct Box {
  std::string owner;  // the owner's caption, "" for none
  std::string caption;
  std::string text;
};
Box Error(std::string text) { return {kMain, "エラー", std::move(text)}; }
Box Unowned(std::string text) { return {"", "エラー", std::move(text)}; }
const Box kDone = {kMain, "完成", "output.txtに出力しました。"};

struct Row {
  std::string what;
  Actions actions;
  std::vector<Box> boxes;  // the message boxes these actions show, in order
};

Actions operator+(Actions a, const Actions& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Actions PressRun() { return {H::Click(IDC_RUN), H::Answer()}; }
Actions Load(const fs::path& path) { return {H::Click(IDC_LOAD), H::ChooseFile(path.string())}; }

std::vector<std::string> Lines(const fs::path& path) {
  return vesk::test_support::CrLfLines(vesk::test_support::ReadBytes(path));
}

using vesk::test_support::WriteBytes;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    fs::create_directories(dir_ / "input");
    WriteBytes(dir_ / "input" / "example.txt", "88\r\n85\r\n92\r\n80\r\n76");
    WriteBytes(dir_ / "input" / "bad.txt", "88abc\r\n85");
  }
  // Back out of the scratch folder before it is removed.
  void TearDown() override { fs::current_path(start_); }

  // Runs WinMain with `rows` as the user, then the exit button; checks every
  // row's message boxes and that each shows OK only, no icon, with its owner
  // disabled while it shows (an unowned box leaves the main dialog enabled).
  void RunSession(const std::vector<Row>& rows) {
    auto driver = std::make_unique<H>();
    H* d = driver.get();
    DialogManager::Get().InstallDriver(std::move(driver));
    std::size_t seen = 0;
    for (const Row& row : rows) {
      d->Append(row.actions);
      d->Append(H::Inspect([d, &row, &seen] {
        SCOPED_TRACE(row.what);
        const auto& shown = d->messageBoxes();
        ASSERT_EQ(shown.size() - seen, row.boxes.size());
        for (std::size_t i = 0; i < row.boxes.size(); ++i) {
          const auto& box = shown[seen + i];
          EXPECT_EQ(box.ownerCaption, row.boxes[i].owner);
          EXPECT_EQ(box.params.caption, row.boxes[i].caption);
          EXPECT_EQ(box.params.text, row.boxes[i].text);
          ASSERT_EQ(box.params.buttons.size(), 1u);
          EXPECT_EQ(box.params.buttons[0].result, IDOK);
          EXPECT_EQ(box.params.icon, vesk::platform::MessageBoxIcon::None);
          // An owned box disables the main dialog; an unowned one nothing.
          EXPECT_EQ(box.disabledDialogs, box.ownerCaption.empty()
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{kMain});
        }
        seen = shown.size();
        // Whatever happened, the main dialog is open again and enabled.
        EXPECT_EQ(d->OpenDialogs(), std::vector<std::string>{kMain});
        ASSERT_NE(d->FindDialog(kMain), nullptr);
        EXPECT_TRUE(d->FindDialog(kMain)->enabled);
      }));
    }
    d->Append(H::Click(IDC_EXIT));
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT),
              0);
    EXPECT_EQ(d->errors(), std::vector<std::string>{});
    EXPECT_FALSE(d->scriptExhausted());
    EXPECT_EQ(d->actionsLeft(), 0u);
    EXPECT_TRUE(d->OpenDialogs().empty());
  }

  fs::path start_;
  vesk::test_support::ScratchDir dir_;
};

// Must stay the first session of the process: it starts from the fresh state.
TEST_F(Dialogs, MainDialogCommandsAndMessages) {
  const fs::path output = dir_ / "input" / "output.txt";
  std::vector<std::string> firstRun;
  const std::vector<Row> rows = {
      {"run at start", PressRun(), {Error("データを入力してください。")}},
      {"load the help text's example", Load(dir_ / "input" / "example.txt"), {}},
      {"run without choosing", PressRun(), {Error("単位と周波数を選択してください。")}},
      {"only 秒 chosen",
       Actions{H::Click(IDC_UNIT_SECONDS)} + PressRun(),
       {Error("単位と周波数を選択してください。")}},
      {"1/100秒 and 4Hz: written beside the input",
       {H::Click(IDC_UNIT_CENTISECONDS), H::Click(IDC_RATE_4HZ), H::Click(IDC_RUN), H::Inspect([&] {
          // Every line is in the file while the completion message shows.
          firstRun = Lines(output);
        }),
        H::Answer()},
       {kDone}},
      {"2Hz and run again: output.txt overwritten",
       Actions{H::Click(IDC_RATE_2HZ)} + PressRun(),
       {kDone}},
      {"Tab also stops at the chosen unit and rate, as under Windows",
       {H::Press(Key::Tab), H::Press(Key::Tab), H::Press(Key::Tab), H::Press(Key::Tab),
        H::Inspect([] { EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_UNIT_CENTISECONDS); }),
        H::Press(Key::Tab), H::Inspect([] { EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_RATE_2HZ); }),
        H::Press(Key::Tab), H::Inspect([] { EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_RUN); })},
       {}},
      {"cancel the open-file dialog: data and selections unchanged",
       Actions{H::Click(IDC_LOAD), H::CancelFile()} + PressRun(),
       {kDone}},
      {"Escape and close requests do nothing", {H::Press(Key::Escape), H::Close()}, {}},
      {"a failed load: unowned message, the main dialog stays enabled",
       {H::Click(IDC_LOAD), H::ChooseFile((dir_ / "input" / "bad.txt").string()), H::Answer()},
       {Unowned("入力データが不正です。")}},
      {"after a failed load a run finds no data, selections or not",
       PressRun(),
       {Error("データを入力してください。")}},
  };
  RunSession(rows);

  // The 4 Hz run: 13 lines for 88, 85, 92, 80, 76 in 1/100 seconds.
  ASSERT_EQ(firstRun.size(), 13u);
  EXPECT_EQ(firstRun.front(), "88");
  EXPECT_EQ(firstRun.back(), "76");
  // The 2 Hz run overwrote it: m = 333 * 2 / 100 = 6, nothing of 4 Hz left.
  const auto second = Lines(output);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second.front(), "88");
  EXPECT_EQ(second.back(), "76");
  EXPECT_FALSE(fs::exists(start_ / "output.txt") && start_ != dir_ / "input");
}

TEST_F(Dialogs, OpenFileDialogAndKeyboard) {
  H* d = nullptr;
  auto focus = [&] { return d->FocusedControl(kMain) ? d->FocusedControl(kMain)->control.id : 0; };
  std::vector<int> tabbed;
  auto driver = std::make_unique<H>(Actions{
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::Tab),
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::Tab),
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::Tab),
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::Tab),
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::ShiftTab),
      H::Inspect([&] { tabbed.push_back(focus()); }),
      H::Press(Key::Tab),
      // Enter on the focused load button opens the open-file dialog, which
      // leaves the main dialog enabled.
      H::Press(Key::Enter),
      H::ChooseFile((dir_ / "input" / "example").string()),  // the default extension is added
      H::Click(IDC_EXIT),
  });
  d = driver.get();
  DialogManager::Get().InstallDriver(std::move(driver));
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT), 0);
  EXPECT_EQ(d->errors(), std::vector<std::string>{});
  // Tab moves among the four push buttons only, in template order.
  EXPECT_EQ(tabbed, (std::vector<int>{IDC_LOAD, IDC_RUN, IDC_EXIT, IDC_HELP_BUTTON, IDC_LOAD,
                                      IDC_HELP_BUTTON}));
  ASSERT_EQ(d->openFileDialogs().size(), 1u);
  const auto& shown = d->openFileDialogs()[0];
  EXPECT_EQ(shown.ownerCaption, "");
  EXPECT_TRUE(shown.disabledDialogs.empty());  // the main dialog stays enabled
  ASSERT_EQ(shown.params.filters.size(), 2u);
  EXPECT_EQ(shown.params.filters[0].description, "text file(*.txt)");
  EXPECT_EQ(shown.params.filters[0].patterns, "*.txt");
  EXPECT_EQ(shown.params.filters[1].description, "all file(*.*)");
  EXPECT_EQ(shown.params.filters[1].patterns, "*.*");
  EXPECT_EQ(shown.params.initialFilter, 0);
  EXPECT_EQ(shown.params.defaultExtension, "txt");
  EXPECT_TRUE(shown.params.fileMustExist);
  EXPECT_TRUE(shown.params.hideReadOnly);
  EXPECT_EQ(shown.params.title, "");
  EXPECT_EQ(shown.params.initialDirectory, "");
  // The chosen file's folder became the current directory.
  EXPECT_EQ(fs::current_path(), dir_ / "input");
  EXPECT_EQ(std::string(filename), (dir_ / "input" / "example.txt").string());
  EXPECT_TRUE(d->messageBoxes().empty());
}

TEST_F(Dialogs, RefusalsOfLoadAndRunAndTheWriteFailure) {
  const fs::path in = dir_ / "input";
  std::string many;
  for (int i = 0; i < 25001; ++i) many += i ? "\r\n80" : "80";
  WriteBytes(in / "many.txt", many);
  WriteBytes(in / "one.txt", "88");
  WriteBytes(in / "zero_interval.txt", "88\r\n0\r\n85");
  WriteBytes(in / "short_span.txt", "880\r\n850");  // 850 ms at 1 Hz: no sample
  WriteBytes(in / "long_span.txt", "1\r\n10000");   // 10000 s at 4 Hz: 40000 samples
  WriteBytes(in / "negative_first.txt", "-5000\r\n850\r\n920");
  WriteBytes(in / "lost_in_the_sum.txt", "1e20\r\n800\r\n800");  // 1e20 + 800 == 1e20
  WriteBytes(in / "huge_sum.txt", "800\r\n1e308\r\n1e308");
  WriteBytes(in / "not_finite.txt", "1e-300\r\n1e-300\r\n2000");
  ASSERT_EQ(mkfifo((in / "fifo.txt").c_str(), 0600), 0);    // no writer: opening it would wait
  fs::create_directories(dir_ / "blocked" / "output.txt");  // a folder where the file should go
  WriteBytes(dir_ / "blocked" / "example.txt", "88\r\n85\r\n92\r\n80\r\n76");
  // A file whose path does not fit the 1024-byte buffer.
  fs::path deep = dir_ / "deep";
  while (deep.string().size() < 1100) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  WriteBytes(deep / "example.txt", "88\r\n85\r\n92\r\n80\r\n76");
  fs::create_directories(dir_ / "kept");
  WriteBytes(dir_ / "kept" / "example.txt", "88\r\n85\r\n92\r\n80\r\n76");
  fs::create_directories(dir_ / "full");
  WriteBytes(dir_ / "full" / "example.txt", "88\r\n85\r\n92\r\n80\r\n76");
  WriteBytes(dir_ / "full" / "output.txt", "earlier result\r\n");
  // A file size limit stands in for a full disk: the 13 lines do not fit.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  const auto diskFull = [saved] {
    return H::Inspect([saved] {
      rlimit small = saved;
      small.rlim_cur = 40;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    });
  };
  const auto diskFree = [saved] {
    return H::Inspect([saved] { setrlimit(RLIMIT_FSIZE, &saved); });
  };

  const std::vector<Row> rows = {
      {"more than 25000 values",
       Load(in / "many.txt") + Actions{H::Answer()},
       {Unowned("入力データが多すぎます。最大データ数は25000です。")}},
      {"...which leaves no data", PressRun(), {Error("データを入力してください。")}},
      {"one value",
       Load(in / "one.txt") + Actions{H::Click(IDC_UNIT_CENTISECONDS), H::Click(IDC_RATE_4HZ)} +
           PressRun(),
       {Error("データが少なすぎます。2つ以上のデータを入力してください。")}},
      {"a zero interval",
       Load(in / "zero_interval.txt") + PressRun(),
       {Error("0以下のR-R間隔があります。入力データを確認してください。")}},
      {"a span too short for one sample",
       Load(in / "short_span.txt") +
           Actions{H::Click(IDC_UNIT_MILLISECONDS), H::Click(IDC_RATE_1HZ)} + PressRun(),
       {Error("出力データがありません。単位と周波数を確認してください。")}},
      {"more than 25000 samples",
       Load(in / "long_span.txt") + Actions{H::Click(IDC_UNIT_SECONDS), H::Click(IDC_RATE_4HZ)} +
           PressRun(),
       {Error("出力データ数が25000を超えます。周波数を下げるか、データを分けてください。")}},
      {"a negative first value",
       Load(in / "negative_first.txt") + Actions{H::Click(IDC_UNIT_MILLISECONDS)} + PressRun(),
       {Error("0以下のR-R間隔があります。入力データを確認してください。")}},
      {"intervals that do not move the beat time on",
       Load(in / "lost_in_the_sum.txt") + PressRun(),
       {Error("0以下のR-R間隔があります。入力データを確認してください。")}},
      {"a sum of intervals that overflows",
       Load(in / "huge_sum.txt") + PressRun(),
       {Error("R-R間隔の合計が大きすぎます。入力データを確認してください。")}},
      {"a spline that is not finite",
       Load(in / "not_finite.txt") + PressRun(),
       {Error("補間結果が数値になりませんでした。入力データを確認してください。")}},
      {"a FIFO is refused at once",
       Load(in / "fifo.txt") + Actions{H::Answer()},
       {Unowned("入力データが不正です。")}},
      {"output.txt cannot be written: no completion message",
       Load(dir_ / "blocked" / "example.txt") + Actions{H::Click(IDC_UNIT_CENTISECONDS)} +
           PressRun(),
       {Error("output.txtに出力できませんでした。")}},
      {"a path too long for the buffer is said, and the data loaded before stays",
       Load(dir_ / "kept" / "example.txt") + Load(deep / "example.txt") + Actions{H::Answer()} +
           PressRun(),
       {Unowned("ファイルのパスが長すぎます。パスが1023バイト以内のファイルを選択してください。"),
        kDone}},
      {"a full disk: the earlier output.txt stays as it was",
       Load(dir_ / "full" / "example.txt") +
           Actions{diskFull(), H::Click(IDC_RUN), diskFree(), H::Answer()},
       {Error("output.txtに出力できませんでした。")}},
  };
  RunSession(rows);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(fs::is_directory(dir_ / "blocked" / "output.txt"));
  EXPECT_FALSE(fs::exists(in / "output.txt"));  // no run got as far as writing
  // The run after the long path wrote beside the file loaded before it.
  EXPECT_EQ(Lines(dir_ / "kept" / "output.txt").size(), 13u);
  EXPECT_EQ(vesk::test_support::ReadBytes(dir_ / "full" / "output.txt"), "earlier result\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "full"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"example.txt", "output.txt"}));  // no part left
}

// Lines 1 to 29 of the help text, as the tool's documentation gives them.
const char* const kHelpLines1To29[] = {
    "　Vesk（Veskalon）はスプライン補間によって、心拍のR-R間隔データを一定時間単位で再サンプリングします。"
    "テキストファイル形式で読み込むデータを用意してください。データは1行に1つずつ並べてください。",
    "",
    "",
    "【使用方法】",
    "",
    "1.「データ読込」ボタンを押すとファイルダイアログが開くので、読み込みたいファイルを選択して「開く」を押します。",
    "",
    "2.「読込データの単位を選択してください」から、読み込んだデータの適切な時間単位を選択します。"
    "0.XXXなら「秒」、XXなら「1/100秒」、XXXならミリ秒です。",
    "",
    "例えば、",
    "88",
    "85",
    "92",
    "80",
    "76",
    "のようにデータが並んでいれば、「1/100秒」になります。",
    "",
    "3.「サンプリング周波数を選択してください」から、再サンプリングする周波数を選んでください。"
    "1Hzなら1秒間隔、2Hzなら0.5秒間隔、4Hzなら0.25秒間隔でデータを出力します。",
    "",
    "4.「実行」ボタンを押すと、読み込んだファイルと同じフォルダに「output.txt」として結果が出力されます。",
    "",
    "5.「終了」ボタンを押して、ソフトを終了させてください。",
    "",
    "",
    "【注意事項】",
    "",
    "　入出力データ共に、最大データ数は25000です。これを超えるとオーバーフローしてしまいます。"
    "4Hzで合計100分のデータを出力しようとすると24000データとなるので、これを上限の目安にしてください。",
    "",
    "",
};

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

TEST_F(Dialogs, HelpDialogOverTheMainDialog) {
  H* d = nullptr;
  std::string shownText;
  auto helpIsUp = [&] {
    return H::Inspect([&] {
      EXPECT_EQ(d->OpenDialogs(), (std::vector<std::string>{kMain, kHelp}));
      EXPECT_FALSE(d->FindDialog(kMain)->enabled);  // owned: the main dialog waits
      const auto* text = d->FindControl(kHelp, IDC_HELP_TEXT);
      ASSERT_NE(text, nullptr);
      shownText = text->text;
      // No visible tab stop: the dialog gives the help text the focus and
      // selects all of it, as under Windows.
      ASSERT_NE(d->FocusedControl(kHelp), nullptr);
      EXPECT_EQ(d->FocusedControl(kHelp)->control.id, IDC_HELP_TEXT);
      EXPECT_TRUE(text->allSelected);
    });
  };
  auto helpIsGone = [&] {
    return H::Inspect([&] {
      EXPECT_EQ(d->OpenDialogs(), std::vector<std::string>{kMain});
      EXPECT_TRUE(d->FindDialog(kMain)->enabled);
    });
  };
  auto driver = std::make_unique<H>(Actions{
      H::Click(IDC_HELP_BUTTON),
      helpIsUp(),
      H::Press(Key::Enter),
      H::Press(Key::Tab),
      helpIsUp(),  // Enter and Tab do nothing here
      H::Press(Key::Escape),
      helpIsGone(),
      H::Click(IDC_HELP_BUTTON),
      helpIsUp(),
      H::Close(),
      helpIsGone(),
      H::Click(IDC_EXIT),
  });
  d = driver.get();
  DialogManager::Get().InstallDriver(std::move(driver));
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT), 0);
  EXPECT_EQ(d->errors(), std::vector<std::string>{});
  EXPECT_TRUE(d->messageBoxes().empty());

  // Realised from the embedded templates: the help box reads and scrolls,
  // the spare edit is hidden, only the help dialog has a close box.
  ASSERT_EQ(d->dialogsShown().size(), 3u);
  EXPECT_EQ(d->dialogsShown()[1].caption, kHelp);
  EXPECT_EQ(d->dialogsShown()[1].ownerCaption, kMain);

  // The text: lines 1 to 29 exactly, then the makers, the notes and the
  // update history ending with version 1.4; no line break at the end.
  EXPECT_EQ(shownText, std::string(helpBuffer));
  const auto lines = SplitCrLf(shownText);
  ASSERT_GT(lines.size(), 45u);
  for (std::size_t i = 0; i < std::size(kHelpLines1To29); ++i) {
    EXPECT_EQ(lines[i], kHelpLines1To29[i]) << "line " << i + 1;
  }
  std::size_t i = 29;
  EXPECT_TRUE(lines[i].starts_with("【")) << lines[i];  // the makers' heading
  EXPECT_EQ(lines[i + 1], "");
  EXPECT_NE(lines[i + 2].find("Vesk開発チーム"), std::string::npos);
  EXPECT_EQ(lines[i + 3], "");
  EXPECT_EQ(lines[i + 4], "");
  EXPECT_EQ(lines[i + 5], "・本ソフトは、Windows7/8/10での動作を確認しています。");
  EXPECT_EQ(lines[i + 6],
            "・本ソフトを使用したことにより得られる結果について、作成者は一切の責任を負いません。");
  EXPECT_TRUE(lines[i + 7].starts_with("・")) << lines[i + 7];  // the rights line
  EXPECT_EQ(lines[i + 8], "");
  EXPECT_EQ(lines[i + 9], "");
  EXPECT_EQ(lines[i + 10], "【更新履歴】");
  EXPECT_EQ(lines[i + 11], "");
  const std::regex entry(R"(\d{4}/\d{2}/\d{2}\tVer(\d+\.\d+)\t[^\t]+)");
  const std::regex continuation("\t\t\t[^\t]+");
  std::string lastVersion;
  for (std::size_t k = i + 12; k < lines.size(); ++k) {
    std::smatch match;
    if (std::regex_match(lines[k], match, entry)) {
      lastVersion = match[1];
    } else {
      EXPECT_TRUE(std::regex_match(lines[k], continuation)) << "history line: " << lines[k];
    }
  }
  EXPECT_EQ(lastVersion, "1.4");
  EXPECT_EQ(shownText.find('%'), std::string::npos);
  EXPECT_FALSE(shownText.ends_with("\r\n"));
}

TEST_F(Dialogs, TemplatesAreRealisedAsTheControlsTheyDescribe) {
  H* d = nullptr;
  struct Seen {
    bool closeBox = true;
    std::vector<int> ids;
    std::vector<ControlKind> kinds;
    std::vector<bool> pushLike, visible;
  } mainSeen, helpSeen;
  auto grab = [&](const std::string& caption, Seen& seen) {
    return H::Inspect([&, caption] {
      const auto* dialog = d->FindDialog(caption);
      ASSERT_NE(dialog, nullptr);
      seen.closeBox = dialog->dialog.closeBox;
      for (const auto& c : dialog->dialog.controls) {
        seen.ids.push_back(c.id);
        seen.kinds.push_back(c.kind);
        seen.pushLike.push_back(c.pushLike);
        seen.visible.push_back(c.visible);
      }
      if (caption == kHelp) {
        const auto& text = dialog->dialog.controls.at(1);
        EXPECT_TRUE(text.multiLine && text.readOnly && text.vScroll);
      }
    });
  };
  auto driver = std::make_unique<H>(Actions{grab(kMain, mainSeen), H::Click(IDC_HELP_BUTTON),
                                            grab(kHelp, helpSeen), H::Press(Key::Escape),
                                            H::Click(IDC_EXIT)});
  d = driver.get();
  DialogManager::Get().InstallDriver(std::move(driver));
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT), 0);
  EXPECT_EQ(d->errors(), std::vector<std::string>{});

  using K = ControlKind;
  EXPECT_FALSE(mainSeen.closeBox);
  EXPECT_EQ(mainSeen.ids,
            (std::vector<int>{1000, -1, -1, 1001, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1014}));
  // One default button: the first BS_DEFPUSHBUTTON (1000); 1009 and 1014 draw plain.
  EXPECT_EQ(mainSeen.kinds,
            (std::vector<K>{K::DefPushButton, K::GroupBox, K::GroupBox, K::RadioButton,
                            K::RadioButton, K::RadioButton, K::RadioButton, K::RadioButton,
                            K::RadioButton, K::PushButton, K::PushButton, K::PushButton}));
  EXPECT_EQ(mainSeen.pushLike, (std::vector<bool>{false, false, false, true, true, true, true, true,
                                                  true, false, false, false}));
  EXPECT_TRUE(helpSeen.closeBox);
  EXPECT_EQ(helpSeen.ids, (std::vector<int>{1020, 1011}));
  EXPECT_EQ(helpSeen.kinds, (std::vector<K>{K::Edit, K::Edit}));
  EXPECT_EQ(helpSeen.visible, (std::vector<bool>{false, true}));
}

TEST_F(Dialogs, DialogBoxParamFindsTemplatesOfTheExecutableOnly) {
  // The help template by "#104" and by ordinal under the module handle; a
  // missing template or a foreign module fails with -1 and shows nothing.
  auto driver = std::make_unique<H>(Actions{H::Press(Key::Escape), H::Press(Key::Escape)});
  H* d = driver.get();
  DialogManager::Get().InstallDriver(std::move(driver));
  EXPECT_EQ(DialogBoxParamA(nullptr, "#104", nullptr, HelpDialogProc, 0), 0);
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HELP), nullptr,
                            HelpDialogProc, 0),
            0);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, HelpDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(reinterpret_cast<HINSTANCE>(0x1234), MAKEINTRESOURCEA(IDD_HELP),
                            nullptr, HelpDialogProc, 0),
            -1);
  EXPECT_EQ(d->dialogsShown().size(), 2u);
  EXPECT_EQ(d->errors(), std::vector<std::string>{});
}

}  // namespace
