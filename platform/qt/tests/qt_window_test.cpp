// The real dialogs in real Qt windows, driven like a user.
//
// WinMain runs the main dialog from the embedded templates through the
// dialog manager and the Qt backend, in this process. A script of steps,
// ticked by a QTimer inside the dialogs' own event loop, clicks buttons,
// types into Qt's file dialog and reads what the windows show; each step
// waits until the windows reach its expected state. A screenshot of every
// dialog and message box goes to VESK_SCREENSHOT_DIR.
//
// ctest runs it on the offscreen platform (QT_QPA_PLATFORM=offscreen) and,
// where xvfb-run is installed, once more on X11 under a virtual display.

#include <windows.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_manager.h"
#include "platform/qt/qt_driver.h"
#include "ui/dialogs.h"
#include "ui/resource.h"

namespace vesk::platform::qt {
namespace {

const QString kMainCaption = QStringLiteral("Vesk -心拍R-R間隔データ補間プログラム- Ver1.4");
const QString kHelpCaption = QStringLiteral("Vesk -心拍R-R間隔データ補間プログラム- ヘルプ");
const QString kHelpFirstLine = QStringLiteral(
    "　Vesk（Veskalon）はスプライン補間によって、心拍のR-R間隔データを一定時間単位で再サンプリングします。"
    "テキストファイル形式で読み込むデータを用意してください。データは1行に1つずつ並べてください。");

// The driver comes from the manager, as in the executable: CreateDriver
// makes the QApplication (with the classic style) on first use.
bool EnsureQt() {
  static int argc = 1;
  static char name[] = "qt_window_test";
  static char* argv[] = {name, nullptr};
  static bool ready = [] {
    DialogManager::Get().SetProcessArguments(argc, argv);
    return DialogManager::Get().EnsureDriver();
  }();
  return ready;
}

QWidget* VisibleWindow(const QString& caption) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowTitle() == caption) return window;
  }
  return nullptr;
}

int VisibleWindowCount(const QString& caption) {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowTitle() == caption) ++count;
  }
  return count;
}

QFileDialog* VisibleFileDialog() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog != nullptr && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

QAbstractButton* Button(QWidget* window, const QString& text) {
  if (window == nullptr) return nullptr;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

void Click(QWidget* window, const QString& text) {
  QAbstractButton* button = Button(window, text);
  ASSERT_NE(button, nullptr) << text.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// The caption of the button with the keyboard focus, if any.
QString FocusText() {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  return button != nullptr ? button->text() : QString();
}

bool IsChecked(const QString& text) {
  QAbstractButton* button = Button(VisibleWindow(kMainCaption), text);
  return button != nullptr && button->isChecked();
}

// The rounded Japanese font by the name fontconfig gives it in this locale:
// its Latin name, or under a Japanese locale its Japanese one.
QString RoundedFamily() {
  return QLocale::system().language() == QLocale::Japanese ? QStringLiteral("モトヤLマルベリ3等幅")
                                                           : QStringLiteral("MotoyaLMaru");
}

void SaveScreenshot(QWidget* window, const char* name) {
  ASSERT_NE(window, nullptr) << name;
  // The build tree's screenshots/, or the folder VESK_SCREENSHOT_DIR names.
  const QString folder = qEnvironmentVariableIsEmpty("VESK_SCREENSHOT_DIR")
                             ? QStringLiteral(VESK_SCREENSHOT_DIR)
                             : qEnvironmentVariable("VESK_SCREENSHOT_DIR");
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

// Types `text` key by key; characters without a key of their own arrive
// as text, as from an input method.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// One step of the script: what the user does, then the state to wait for.
struct Step {
  const char* name;
  std::function<void()> act;
  std::function<bool()> until;
};

// Runs the steps from a timer inside whatever event loop is running. A step
// that does not reach its state within the time limit fails the test and
// ends the session (QCoreApplication::exit), which ends every modal loop.
class Script {
 public:
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
  }
  // Every step done. The last one may have ended the dialogs' event loop
  // before a tick could see its state, so it is judged here as well.
  bool Finished() const {
    if (next_ == steps_.size()) return true;
    const Step& step = steps_[next_];
    return next_ + 1 == steps_.size() && started_ && !failed_ && (!step.until || step.until());
  }
  std::string Current() const { return next_ < steps_.size() ? steps_[next_].name : "(done)"; }

 private:
  void Tick() {
    if (next_ == steps_.size() || failed_) return;
    Step& step = steps_[next_];
    if (!started_) {
      started_ = true;
      clock_.start();
      if (step.act) step.act();  // its effects show from the next tick on
      return;
    }
    if (!step.until || step.until()) {
      ++next_;
      started_ = false;
      return;
    }
    if (clock_.elapsed() > 10000) {
      failed_ = true;
      ADD_FAILURE() << "step \"" << step.name << "\" did not reach its state";
      timer_.stop();
      QCoreApplication::exit(1);
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool started_ = false;
  bool failed_ = false;
  QElapsedTimer clock_;
  QTimer timer_;
};

TEST(QtFontTest, PointsAreMappedAt96Dpi) {
  ASSERT_TRUE(EnsureQt());
  struct Case {
    int points, pixels;
  };
  for (const Case c : {Case{8, 11}, Case{9, 12}, Case{10, 13}, Case{12, 16}, Case{72, 96}}) {
    EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.points;
    DialogFont font{"HG丸ｺﾞｼｯｸM-PRO", c.points, 400, false, 128};
    EXPECT_EQ(DialogQFont(font).pixelSize(), c.pixels) << c.points;
  }
}

TEST(QtFontTest, MissingFontsAreSubstituted) {
  ASSERT_TRUE(EnsureQt());
  // Debian's fonts-motoya-l-maruberi and fonts-noto-cjk (debian-packages.txt).
  struct Case {
    const char* typeface;
    int charset;
    QString family;
  };
  const QString rounded = RoundedFamily();
  const Case cases[] = {
      {"HG丸ｺﾞｼｯｸM-PRO", 128, rounded},  // rounded asks for rounded
      {"HG丸ｺﾞｼｯｸM-PRO", 0, rounded},    // the name alone says Japanese
      {"ＭＳ ゴシック", 128, QStringLiteral("Noto Sans CJK JP")},
      {"MS UI Gothic", 128, QStringLiteral("Noto Sans CJK JP")},
      {"Noto Sans CJK JP", 128, QStringLiteral("Noto Sans CJK JP")},  // installed: itself
      {"MS Shell Dlg", 0, QApplication::font().family()},
      {"", 0, QApplication::font().family()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubstituteFamily(DialogFont{c.typeface, 9, 400, false, c.charset}), c.family)
        << c.typeface;
  }
  // And the substituted font is the one actually drawn.
  const QFont font = DialogQFont(DialogFont{"HG丸ｺﾞｼｯｸM-PRO", 9, 400, false, 128});
  EXPECT_EQ(QFontInfo(font).family(), rounded);
}

TEST(QtFontTest, DialogBaseUnitsOfTheTemplateFonts) {
  ASSERT_TRUE(EnsureQt());
  // MotoyaLMaru has half-width Latin letters: 6 pixels at 12, 7 at 13 (6.5
  // rounds up); the line height is its ascent plus descent.
  const DialogBaseUnits nine =
      MeasureQFont(DialogQFont(DialogFont{"HG丸ｺﾞｼｯｸM-PRO", 9, 400, false, 128}));
  const DialogBaseUnits ten =
      MeasureQFont(DialogQFont(DialogFont{"HG丸ｺﾞｼｯｸM-PRO", 10, 400, false, 128}));
  EXPECT_EQ(nine.baseWidth, 6);
  EXPECT_EQ(ten.baseWidth, 7);
  EXPECT_GE(nine.baseHeight, 12);
  EXPECT_LE(nine.baseHeight, 14);
  EXPECT_GT(ten.baseHeight, nine.baseHeight - 1);
}

TEST(QtWindowTest, LoadRunHelpAndExitThroughTheRealWindows) {
  ASSERT_TRUE(EnsureQt());
  // An input folder with a name outside ASCII: the path goes through the
  // file dialog, the 1024-byte buffer and chdir as UTF-8.
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString folder = QDir(temp.path()).filePath(QStringLiteral("心拍データ"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString input = QDir(folder).filePath(QStringLiteral("rr.txt"));
  {
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("88\n85\n92\n80\n76");  // no line break after the last value
  }
  const QString output = QDir(folder).filePath(QStringLiteral("output.txt"));
  const QByteArray expectedOutput =
      "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
      "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";
  const QString savedDirectory = QDir::currentPath();

  auto main = [] { return VisibleWindow(kMainCaption); };
  auto box = [] { return VisibleWindow(QStringLiteral("完成")); };
  auto help = [] { return VisibleWindow(kHelpCaption); };

  Script script({
      {"the main dialog opens", nullptr, [&] { return main() != nullptr; }},
      {"it is a fixed, centred window without a close box, nothing checked",
       [&] {
         QWidget* window = main();
         EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
         EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
         EXPECT_EQ(window->minimumSize(), window->maximumSize());
         // 187 x 216 dialog units with base units 6 x 12.
         EXPECT_EQ(window->size(), QSize(281, 324));
         const QRect screen = window->screen()->availableGeometry();
         EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 1);
         EXPECT_LE(std::abs(window->geometry().center().y() - screen.center().y()), 1);
         for (const char* text : {"秒", "1/100秒", "ミリ秒", "1Hz", "2Hz", "4Hz"}) {
           QAbstractButton* button = Button(window, QString::fromUtf8(text));
           ASSERT_NE(button, nullptr) << text;
           EXPECT_FALSE(button->isChecked()) << text;
         }
         EXPECT_EQ(QFontInfo(Button(window, QStringLiteral("実行"))->font()).family(),
                   RoundedFamily());
         SaveScreenshot(window, "main.png");
       },
       nullptr},
      {"Escape and a close request leave it open",
       [&] {
         QTest::keyClick(main(), Qt::Key_Escape);
         EXPECT_FALSE(main()->close());
       },
       [&] { return main() != nullptr; }},
      {"Tab moves the focus to the next tab stop (1000, 1009, 1010, 1014)",
       [&] {
         EXPECT_EQ(FocusText(), QStringLiteral("データ読込"));
         QTest::keyClick(main(), Qt::Key_Tab);
       },
       [&] { return FocusText() == QStringLiteral("実行"); }},
      {"Tab again, past the radio buttons",
       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); },
       [&] { return FocusText() == QStringLiteral("終了"); }},
      {"Shift-Tab goes back",
       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier); },
       [&] { return FocusText() == QStringLiteral("実行"); }},
      {"Space presses the focused 実行: nothing is loaded yet",
       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
       [&] { return VisibleWindow(QStringLiteral("エラー")) != nullptr; }},
      {"the refusal reads データを入力してください。",
       [&] {
         QWidget* window = VisibleWindow(QStringLiteral("エラー"));
         auto* text = window->findChild<QLabel*>(QStringLiteral("text"));
         ASSERT_NE(text, nullptr);
         EXPECT_EQ(text->text(), QStringLiteral("データを入力してください。"));
         EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("icon")), nullptr);
         EXPECT_TRUE(window->windowFlags() &
                     Qt::WindowCloseButtonHint);  // MB_OK: Escape and the close box answer OK
         SaveScreenshot(window, "no-data.png");
       },
       nullptr},
      {"Enter answers it",
       [&] {
         QWidget* window = VisibleWindow(QStringLiteral("エラー"));
         QWidget* focus = QApplication::focusWidget();
         QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window,
                         Qt::Key_Return);
       },
       [&] { return VisibleWindow(QStringLiteral("エラー")) == nullptr && main() != nullptr; }},
      {"データ読込 opens Qt's file dialog with the two filters",
       [&] { Click(main(), QStringLiteral("データ読込")); },
       [&] { return VisibleFileDialog() != nullptr; }},
      {"type the input's path and accept",
       [&] {
         QFileDialog* dialog = VisibleFileDialog();
         // The user sees exactly the two descriptions; Qt matches "*" for
         // "*.*", which on Windows matches names without a dot too.
         EXPECT_EQ(dialog->nameFilters(), QStringList({QStringLiteral("text file(*.txt) (*.txt)"),
                                                       QStringLiteral("all file(*.*) (*)")}));
         EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("text file(*.txt)"));
         const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
         ASSERT_NE(types, nullptr);
         ASSERT_EQ(types->count(), 2);
         EXPECT_EQ(types->itemText(0), QStringLiteral("text file(*.txt)"));
         EXPECT_EQ(types->itemText(1), QStringLiteral("all file(*.*)"));
         EXPECT_EQ(types->currentIndex(), 0);
         EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
         EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
         EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
         EXPECT_TRUE(main()->isVisible());
         SaveScreenshot(dialog, "open-file.png");
         auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
         ASSERT_NE(name, nullptr);
         Type(name, input);
         EXPECT_EQ(name->text(), input);
         auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
         ASSERT_NE(buttons, nullptr);
         QPushButton* open = buttons->button(QDialogButtonBox::Open);
         ASSERT_NE(open, nullptr);
         QTest::mouseClick(open, Qt::LeftButton);
       },
       [&] { return VisibleFileDialog() == nullptr && QDir::currentPath() == folder; }},
      {"the load shows no message", nullptr,
       [&] { return VisibleWindow(QStringLiteral("エラー")) == nullptr && main() != nullptr; }},
      {"秒 then 1/100秒: one unit checked",
       [&] {
         Click(main(), QStringLiteral("秒"));
         Click(main(), QStringLiteral("1/100秒"));
       },
       [&] { return IsChecked(QStringLiteral("1/100秒")) && !IsChecked(QStringLiteral("秒")); }},
      {"4Hz", [&] { Click(main(), QStringLiteral("4Hz")); },
       [&] {
         return IsChecked(QStringLiteral("4Hz")) && !IsChecked(QStringLiteral("1Hz")) &&
                !IsChecked(QStringLiteral("2Hz")) && IsChecked(QStringLiteral("1/100秒"));
       }},
      {"実行 shows 完成",
       [&] {
         SaveScreenshot(main(), "main-selected.png");
         Click(main(), QStringLiteral("実行"));
       },
       [&] { return box() != nullptr; }},
      {"the box: its text, one OK, no icon; output.txt written before it shows",
       [&] {
         QWidget* window = box();
         auto* text = window->findChild<QLabel*>(QStringLiteral("text"));
         ASSERT_NE(text, nullptr);
         EXPECT_EQ(text->text(), QStringLiteral("output.txtに出力しました。"));
         EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("icon")), nullptr);
         const auto buttons = window->findChildren<QPushButton*>();
         ASSERT_EQ(buttons.size(), 1);
         EXPECT_EQ(buttons.front()->text(), QStringLiteral("OK"));
         EXPECT_EQ(ReadFile(output), expectedOutput);
         SaveScreenshot(window, "done.png");
         // The main dialog is disabled while its box shows: a second click
         // on 実行 does nothing.
         Click(main(), QStringLiteral("実行"));
       },
       [&] { return VisibleWindowCount(QStringLiteral("完成")) == 1; }},
      {"OK dismisses it", [&] { Click(box(), QStringLiteral("OK")); },
       [&] { return box() == nullptr && main() != nullptr; }},
      {"output.txt beside the input: 13 lines, CR LF",
       [&] { EXPECT_EQ(ReadFile(output), expectedOutput); }, nullptr},
      {"ヘルプ opens the help dialog", [&] { Click(main(), QStringLiteral("ヘルプ")); },
       [&] { return help() != nullptr; }},
      {"the help: a close box, the text read-only with its line breaks",
       [&] {
         QWidget* window = help();
         EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
         EXPECT_EQ(window->minimumSize(), window->maximumSize());
         QPlainTextEdit* text = nullptr;
         for (QPlainTextEdit* edit : window->findChildren<QPlainTextEdit*>()) {
           if (edit->isVisible()) text = edit;
         }
         ASSERT_NE(text, nullptr);
         EXPECT_TRUE(text->isReadOnly());
         EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
         const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
         ASSERT_GT(lines.size(), 29);
         EXPECT_EQ(lines[0], kHelpFirstLine);
         EXPECT_EQ(lines[3], QStringLiteral("【使用方法】"));
         EXPECT_TRUE(lines[1].isEmpty() && lines[2].isEmpty());
         EXPECT_EQ(lines.mid(10, 5), QStringList({"88", "85", "92", "80", "76"}));
         EXPECT_FALSE(text->toPlainText().contains(QLatin1Char('\r')));
         EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("【更新履歴】")));
         // The focus is in the text, all of it selected and its end in view.
         EXPECT_TRUE(text->hasFocus());
         EXPECT_EQ(text->textCursor().selectionStart(), 0);
         EXPECT_EQ(text->textCursor().selectionEnd(), text->document()->characterCount() - 1);
         EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
         SaveScreenshot(window, "help.png");
         // Its end, with the update history's tab-aligned columns.
         text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
         SaveScreenshot(window, "help-end.png");
         text->verticalScrollBar()->setValue(0);
         // The hidden edit 1020 exists but is not shown.
         EXPECT_EQ(window->findChildren<QLineEdit*>().size(), 1);
         EXPECT_FALSE(window->findChildren<QLineEdit*>().front()->isVisible());
       },
       nullptr},
      {"Escape closes the help",
       [&] {
         QWidget* focus = QApplication::focusWidget();
         QWidget* target = focus != nullptr && focus->window() == help() ? focus : help();
         QTest::keyClick(target, Qt::Key_Escape);
       },
       [&] { return help() == nullptr && main() != nullptr; }},
      {"終了 ends the dialog", [&] { Click(main(), QStringLiteral("終了")); },
       [&] { return main() == nullptr; }},
  });

  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(script.Finished()) << "stopped at: " << script.Current();
  EXPECT_EQ(ReadFile(output), expectedOutput);
  QDir::setCurrent(savedDirectory);
}

// When Qt ends the session (QCoreApplication::exit: the application was
// asked to quit) while the help dialog runs over the main dialog, both modal
// loops end: the dialogs return -1 and their windows are gone. The session
// stays ended for the rest of the process, so this test runs last.
TEST(QtWindowTest, QuittingTheApplicationEndsEveryModalLoop) {
  ASSERT_TRUE(EnsureQt());
  Script script({
      {"the main dialog opens", nullptr, [] { return VisibleWindow(kMainCaption) != nullptr; }},
      {"ヘルプ opens the help over it",
       [] { Click(VisibleWindow(kMainCaption), QStringLiteral("ヘルプ")); },
       [] { return VisibleWindow(kHelpCaption) != nullptr; }},
      {"the application is asked to quit", [] { QCoreApplication::exit(0); }, nullptr},
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0), -1);
  EXPECT_TRUE(script.Finished()) << "stopped at: " << script.Current();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
  }
  // Later dialogs fail at once.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0), -1);
}

// Ends the session as main does after WinMain: the driver and its
// QApplication go before the process's static objects.
class ShutDownEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override { DialogManager::Get().ShutDown(); }
};

}  // namespace
}  // namespace vesk::platform::qt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new vesk::platform::qt::ShutDownEnvironment);
  return RUN_ALL_TESTS();
}
