// The real dialogs in real Qt windows, driven like a user.
//
// WinMain runs the main dialog from the embedded templates through the
// dialog manager and the Qt backend, in this process. A script of steps,
// ticked by a QTimer inside the dialogs' own event loop, clicks buttons,
// types into Qt's file dialog and reads what the windows show; each step
// waits until the windows reach its expected state. The steps are those of
// the scenario table (ui/tests/dialog_scenarios.h) that the headless test
// and the Windows driver under Wine run too, and a few of what only real
// windows show. The pictures the table names go to VESK_SCREENSHOT_DIR.
//
// ctest runs it on the offscreen platform (QT_QPA_PLATFORM=offscreen) and,
// where Xvfb is installed, once more on X11 under a virtual display.

#include <windows.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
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
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_manager.h"
#include "platform/qt/qt_driver.h"
#include "ui/dialogs.h"
#include "ui/resource.h"
#include "ui/tests/dialog_scenarios.h"
#include "ui/tests/scenario_files.h"

namespace vesk::platform::qt {
namespace {

const QString kMainCaption = QString::fromUtf8(vesk::scenarios::kMainCaption);
const QString kHelpCaption = QString::fromUtf8(vesk::scenarios::kHelpCaption);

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

// One step of the script: what the user does, then the state to wait for.
struct Step {
  std::string name;
  std::function<void()> act;
  std::function<bool()> until;
};

// Runs the steps from a timer inside whatever event loop is running: a
// step's action in one tick, its state from the next on, and the next
// step in the tick after the state was reached (at once after a step that
// waits for nothing). A step
// that does not reach its state within the time limit fails the test and
// ends the session (QCoreApplication::exit), which ends every modal loop.
class Script {
 public:
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(5);
  }
  // Every step done. The last action may have ended the dialogs' event
  // loop before a tick could see its state, so what is left (that action's
  // state and checks that wait for nothing else) is judged here as well.
  bool Finished() const {
    if (failed_) return false;
    for (std::size_t i = next_; i < steps_.size(); ++i) {
      const Step& step = steps_[i];
      if (step.act && !(i == next_ && started_)) return false;
      if (step.until && !step.until()) return false;
    }
    return true;
  }
  std::string Current() const { return next_ < steps_.size() ? steps_[next_].name : "(done)"; }

 private:
  void Tick() {
    while (next_ < steps_.size() && !failed_) {
      Step& step = steps_[next_];
      if (!started_) {
        started_ = true;
        clock_.start();
        if (step.act) {
          step.act();  // its effects show from the next tick on
          return;
        }
      }
      if (step.until && !step.until()) {
        if (clock_.elapsed() > 10000) {
          failed_ = true;
          ADD_FAILURE() << "step \"" << step.name << "\" did not reach its state";
          timer_.stop();
          QCoreApplication::exit(1);
        }
        return;
      }
      ++next_;
      started_ = false;
      if (step.until) return;  // what the state brought settles first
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

// ---- The scenario table in real windows --------------------------------------

namespace sc = vesk::scenarios;

QString Caption(const char* text) { return QString::fromUtf8(text); }
QWidget* MainWindow() { return VisibleWindow(Caption(sc::kMainCaption)); }
QWidget* HelpWindow() { return VisibleWindow(Caption(sc::kHelpCaption)); }
// The dialog in front: the help dialog while it shows, else the main dialog.
QWidget* FrontWindow() { return HelpWindow() != nullptr ? HelpWindow() : MainWindow(); }

// The message boxes on the screen: windows of their own with a label
// "text" (an owned box is a child of its owner's widget).
std::vector<QWidget*> VisibleMessageBoxes() {
  std::vector<QWidget*> boxes;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const auto* text = window->findChild<QLabel*>(QStringLiteral("text"));
    if (text != nullptr && text->window() == window) boxes.push_back(window);
  }
  return boxes;
}

// The caption of a button of the main dialog (vesk.rc).
QString ButtonText(int id) {
  switch (id) {
    case IDC_LOAD: return QStringLiteral("データ読込");
    case IDC_UNIT_SECONDS: return QStringLiteral("秒");
    case IDC_UNIT_CENTISECONDS: return QStringLiteral("1/100秒");
    case IDC_UNIT_MILLISECONDS: return QStringLiteral("ミリ秒");
    case IDC_RATE_1HZ: return QStringLiteral("1Hz");
    case IDC_RATE_2HZ: return QStringLiteral("2Hz");
    case IDC_RATE_4HZ: return QStringLiteral("4Hz");
    case IDC_RUN: return QStringLiteral("実行");
    case IDC_EXIT: return QStringLiteral("終了");
    case IDC_HELP_BUTTON: return QStringLiteral("ヘルプ");
  }
  return {};
}

// A key pressed on the widget with the focus in the dialog in front.
void PressOn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  ASSERT_NE(window, nullptr);
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window, key, modifiers);
}

QPlainTextEdit* HelpText(QWidget* help) {
  for (QPlainTextEdit* edit : help->findChildren<QPlainTextEdit*>()) {
    if (edit->isVisible()) return edit;
  }
  return nullptr;
}

// Types `path` into the name box of the open-file dialog and presses Open.
void TypeAndOpen(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->clear();
  Type(name, path);
  // Qt's completer may have offered more (a bare name's extension) in the
  // box and in its list: the list is closed and the box holds what was typed.
  if (name->completer() != nullptr && name->completer()->popup()->isVisible())
    name->completer()->popup()->hide();
  name->setText(path);
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  ASSERT_NE(open, nullptr);
  QTest::keyClick(name, Qt::Key_Return);
}

// One session of the table as a script of real-window steps: an action
// acts and, where it has to, waits for its effect; a check waits until the
// windows reach its state, then looks closer.
class TableSession {
 public:
  TableSession(const sc::Session& session, std::filesystem::path work)
      : session_(session), work_(std::move(work)) {}

  std::vector<Step> Steps() {
    std::vector<Step> steps;
    for (const sc::Row& row : session_.rows) {
      if (sc::NeedsOf(row) & ~sc::kPosixCan) {
        ADD_FAILURE() << row.what << " needs " << sc::NeedsText(sc::NeedsOf(row));
        continue;
      }
      for (const sc::Step& step : row.steps) Add(row, step, steps);
    }
    return steps;
  }
  bool ended() const { return ended_; }
  void FreeDisk() { disk_.Free(); }

 private:
  QString At(const std::string& path) const {
    return QString::fromStdString(sc::At(work_, path).string());
  }

  void Add(const sc::Row& row, const sc::Step& step, std::vector<Step>& steps) {
    using K = sc::Step::Kind;
    const std::string name = row.what + ": step " + std::to_string(&step - row.steps.data() + 1);
    switch (step.kind) {
      case K::Click:
        steps.push_back({name + " (click " + ButtonText(step.id).toStdString() + ")",
                         [id = step.id] { Click(MainWindow(), ButtonText(id)); }, nullptr});
        break;
      case K::Press:
        steps.push_back({name + " (a key)",
                         [key = step.key] {
                           switch (key) {
                             case sc::Key::Tab: PressOn(FrontWindow(), Qt::Key_Tab); break;
                             case sc::Key::ShiftTab:
                               PressOn(FrontWindow(), Qt::Key_Tab, Qt::ShiftModifier);
                               break;
                             case sc::Key::Escape: PressOn(FrontWindow(), Qt::Key_Escape); break;
                             case sc::Key::Enter: PressOn(FrontWindow(), Qt::Key_Return); break;
                           }
                         },
                         nullptr});
        break;
      case K::RequestClose:
        steps.push_back({name + " (close request)",
                         [] {
                           QWidget* window = FrontWindow();
                           // The main dialog refuses; the help dialog ends, later.
                           const bool isMain = window == MainWindow();
                           const bool closed = window->close();
                           if (isMain) {
                             EXPECT_FALSE(closed);
                           }
                         },
                         nullptr});
        break;
      case K::ChooseFile: {
        const QString path = At(step.path);
        if (!step.intoFolder) {
          steps.push_back({name + " (choose " + step.path + ")",
                           [path] { TypeAndOpen(VisibleFileDialog(), path); },
                           [] { return VisibleFileDialog() == nullptr; }});
          break;
        }
        const QString folder = QFileInfo(path).path();
        steps.push_back({name + " (into the folder)",
                         [folder] { TypeAndOpen(VisibleFileDialog(), folder); },
                         [folder] {
                           QFileDialog* dialog = VisibleFileDialog();
                           return dialog != nullptr && dialog->directory().absolutePath() == folder;
                         }});
        steps.push_back({name + " (the bare name)",
                         [this, shot = step.shot, file = QFileInfo(path).fileName()] {
                           if (!shot.empty()) Shot(VisibleFileDialog(), shot);
                           TypeAndOpen(VisibleFileDialog(), file);
                         },
                         [] { return VisibleFileDialog() == nullptr; }});
        break;
      }
      case K::CancelFile:
        steps.push_back(
            {name + " (cancel the open-file dialog)",
             [] {
               auto* buttons =
                   VisibleFileDialog()->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
               ASSERT_NE(buttons, nullptr);
               QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
             },
             [] { return VisibleFileDialog() == nullptr; }});
        break;
      case K::AnswerOk:
        // Every other box is answered with Enter, the rest with a click on OK.
        steps.push_back({name + " (OK)",
                         [this] {
                           const std::vector<QWidget*> boxes = VisibleMessageBoxes();
                           ASSERT_EQ(boxes.size(), 1u);
                           if (answered_++ % 2 == 0) {
                             Click(boxes.front(), QStringLiteral("OK"));
                           } else {
                             PressOn(boxes.front(), Qt::Key_Return);
                           }
                         },
                         [] { return VisibleMessageBoxes().empty() && MainWindow() != nullptr; }});
        break;
      case K::FailWrites:
        steps.push_back(
            {name + " (a full disk)", [this, size = step.size] { disk_.Fill(size); }, nullptr});
        break;
      case K::ExpectBox:
        steps.push_back({name + " (the box " + step.box.text + ")", nullptr,
                         [this, box = step.box, shot = step.shot] {
                           // Active, its button focused, before it is looked at.
                           const std::vector<QWidget*> boxes = VisibleMessageBoxes();
                           if (boxes.empty() || !boxes.front()->isActiveWindow()) return false;
                           disk_.Free();
                           CheckBox(box, shot);
                           return true;
                         }});
        if (step.box.owned) {
          // The main dialog waits: a click on its 実行 brings no second box.
          steps.push_back({name + " (the main dialog waits)",
                           [] { Click(MainWindow(), ButtonText(IDC_RUN)); },
                           [] { return VisibleMessageBoxes().size() == 1; }});
        }
        break;
      case K::ExpectOpenFile:
        steps.push_back({name + " (the open-file dialog)", nullptr, [this, shot = step.shot] {
                           QFileDialog* dialog = VisibleFileDialog();
                           if (dialog == nullptr || !dialog->isActiveWindow()) return false;
                           CheckOpenFile(dialog, shot);
                           return true;
                         }});
        break;
      case K::ExpectHelp:
        steps.push_back({name + " (the help dialog)", nullptr, [this, shot = step.shot] {
                           QWidget* help = HelpWindow();
                           if (help == nullptr || HelpText(help) == nullptr ||
                               !HelpText(help)->hasFocus())
                             return false;
                           CheckHelp(help, shot);
                           return true;
                         }});
        break;
      case K::ExpectIdle:
        // Held for a few ticks, so that a window that comes late is seen.
        steps.push_back({name + " (the main dialog alone)", nullptr, [held = 0]() mutable {
                           const bool idle = VisibleMessageBoxes().empty() &&
                                             VisibleFileDialog() == nullptr &&
                                             HelpWindow() == nullptr && MainWindow() != nullptr;
                           held = idle ? held + 1 : 0;
                           return held >= 3;
                         }});
        break;
      case K::ExpectFocus:
        steps.push_back({name + " (the focus on " + ButtonText(step.id).toStdString() + ")",
                         nullptr, [id = step.id] { return FocusText() == ButtonText(id); }});
        break;
      case K::ExpectChecked:
        steps.push_back({name + " (the checked buttons)", nullptr, [ids = step.ids] {
                           std::vector<int> checked;
                           for (int id : sc::UnitAndRateButtons()) {
                             if (IsChecked(ButtonText(id))) checked.push_back(id);
                           }
                           return checked == ids;
                         }});
        break;
      case K::ExpectFile:
      case K::ExpectNoFile:
      case K::ExpectFolder:
      case K::ExpectEntries:
        steps.push_back({name + " (" + step.path + ")",
                         [this, step] { sc::CheckFileStep(work_, step); }, nullptr});
        break;
      case K::ExpectEnded:
        steps.push_back({name + " (the program ends)", nullptr, [this] {
                           ended_ = MainWindow() == nullptr;
                           return ended_;
                         }});
        break;
      case K::Shot:
        steps.push_back({name + " (a picture)", nullptr, [this, shot = step.shot] {
                           QWidget* main = MainWindow();
                           if (main == nullptr || !main->isActiveWindow()) return false;
                           Shot(main, shot);
                           return true;
                         }});
        break;
    }
  }

  void Shot(QWidget* window, const std::string& shot) {
    SaveScreenshot(window, (shot + ".png").c_str());
  }

  void CheckBox(const sc::Box& want, const std::string& shot) {
    const std::vector<QWidget*> boxes = VisibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    QWidget* box = boxes.front();
    EXPECT_EQ(box->windowTitle(), QString::fromStdString(want.caption));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("text"))->text(),
              QString::fromStdString(want.text));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("icon")), nullptr);
    const auto buttons = box->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("OK"));
    // MB_OK: Escape and the close box answer OK.
    EXPECT_TRUE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box->parentWidget(), want.owned ? MainWindow() : nullptr);
    if (!shot.empty()) Shot(box, shot);
  }

  void CheckOpenFile(QFileDialog* dialog, const std::string& shot) {
    EXPECT_EQ(dialog->parentWidget(), nullptr);  // unowned: the main dialog stays enabled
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
    EXPECT_NE(MainWindow(), nullptr);
    if (!shot.empty()) Shot(dialog, shot);
  }

  void CheckHelp(QWidget* help, const std::string& shot) {
    EXPECT_EQ(help->parentWidget(), MainWindow());
    EXPECT_TRUE(help->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(help->minimumSize(), help->maximumSize());
    QPlainTextEdit* text = HelpText(help);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The help text with its line breaks.
    QString want = QString::fromUtf8(helpBuffer);
    want.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(text->toPlainText(), want);
    // The focus is in the text, all of it selected and its end in view.
    EXPECT_EQ(text->textCursor().selectionStart(), 0);
    EXPECT_EQ(text->textCursor().selectionEnd(), text->document()->characterCount() - 1);
    EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
    // The hidden edit 1020 exists but is not shown.
    EXPECT_EQ(help->findChildren<QLineEdit*>().size(), 1);
    EXPECT_FALSE(help->findChildren<QLineEdit*>().front()->isVisible());
    if (shot.empty()) return;
    Shot(help, shot);
    // Its end, with the update history's tab-aligned columns.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    Shot(help, shot + "-end");
  }

  const sc::Session& session_;
  std::filesystem::path work_;
  sc::FullDisk disk_;
  int answered_ = 0;
  bool ended_ = false;
};

// Every session of the table, in order, each from WinMain to 終了. The
// first starts from the fresh state of the process; the others hold for
// whatever state the one before left.
TEST(QtWindowTest, TheScenarioTableInRealWindows) {
  ASSERT_TRUE(EnsureQt());
  FillHelpText();
  const QString savedDirectory = QDir::currentPath();
  for (const sc::Session& session : sc::Sessions()) {
    SCOPED_TRACE(session.name);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::filesystem::path work(temp.path().toStdString());
    sc::MakeEntries(work, session);
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString((work / "start").string())));
    TableSession table(session, work);
    Script script(table.Steps());
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    table.FreeDisk();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(script.Finished()) << "stopped at: " << script.Current();
    QDir::setCurrent(savedDirectory);
    if (!script.Finished()) break;  // the session of Qt has ended
  }
}

// What the table does not say of the windows: the main dialog's frame,
// size, place and font, and Space on a focused push button.
TEST(QtWindowTest, TheMainDialogAsItIsDrawn) {
  ASSERT_TRUE(EnsureQt());
  Script script({
      {"the main dialog opens", nullptr, [] { return MainWindow() != nullptr; }},
      {"a fixed, centred window without a close box",
       [] {
         QWidget* window = MainWindow();
         EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
         EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
         EXPECT_EQ(window->minimumSize(), window->maximumSize());
         // 187 x 216 dialog units with base units 6 x 12.
         EXPECT_EQ(window->size(), QSize(281, 324));
         const QRect screen = window->screen()->availableGeometry();
         EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 1);
         EXPECT_LE(std::abs(window->geometry().center().y() - screen.center().y()), 1);
         EXPECT_EQ(QFontInfo(Button(window, QStringLiteral("実行"))->font()).family(),
                   RoundedFamily());
       },
       nullptr},
      {"Shift-Tab from データ読込 to ヘルプ",
       [] { PressOn(MainWindow(), Qt::Key_Tab, Qt::ShiftModifier); },
       [] { return FocusText() == QStringLiteral("ヘルプ"); }},
      {"Space presses the focused ヘルプ", [] { PressOn(MainWindow(), Qt::Key_Space); },
       [] { return HelpWindow() != nullptr; }},
      {"Escape closes the help", [] { PressOn(HelpWindow(), Qt::Key_Escape); },
       [] { return HelpWindow() == nullptr && MainWindow() != nullptr; }},
      {"終了 ends the dialog", [] { Click(MainWindow(), QStringLiteral("終了")); },
       [] { return MainWindow() == nullptr; }},
  });
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT), 0);
  EXPECT_TRUE(script.Finished()) << "stopped at: " << script.Current();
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
