// The Qt 6 Widgets backend: see qt_driver.h and platform/driver.h.
//
// Structure
//   QtDriver        the Driver: native objects keyed on WindowRefs, the event
//                   queue and WaitEvent's nested QEventLoop.
//   InputFilter     an application-wide event filter: intercepts the four
//                   dialog keys, and swallows input to disabled dialogs.
//   DialogWindow    the top-level widget of a dialog; a close request is
//                   reported and refused.
//   ManagedButton   a Qt button whose clicks never change its check state.
//   MessageBoxWindow  caption, optional icon, text and a row of buttons.
//
// Nothing here decides dialog behaviour: every click, dialog key and close
// request becomes a DriverEvent, and the manager answers with SetCheck,
// SetFocus, SetEnabled or DestroyWindow.

#include "platform/qt/qt_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QTextOption>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#if VESK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::platform::qt {

// ---------------------------------------------------------------------------
// Fonts

namespace {

// Families to try, best first, when a template's font is not installed.
// fontconfig names a family in the user's language where the font carries
// such a name, so under a Japanese locale the rounded font is listed by its
// Japanese name only.
constexpr const char* kRoundedJapaneseFamilies[] = {
    "MotoyaLMaru",           // fonts-motoya-l-maruberi
    "モトヤLマルベリ3等幅",  // the same, under a Japanese locale
};
constexpr const char* kJapaneseFamilies[] = {
    "Noto Sans CJK JP",  // fonts-noto-cjk
    "Noto Sans Mono CJK JP", "IPAexGothic", "IPAGothic", "VL Gothic", "TakaoGothic",
};
constexpr int kShiftJisCharset = 128;
constexpr int kDefaultPointSize = 9;

bool FamilyInstalled(const QString& family) {
  if (family.isEmpty()) return false;
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

int PointsToPixels(int points) {
  const long long scaled = static_cast<long long>(points) * 96;
  return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : -((-scaled + 36) / 72));
}

QString SubstituteFamily(const DialogFont& font) {
  const QString named = Utf8(font.typeface);
  if (FamilyInstalled(named)) return named;
  const bool japanese = font.charset == kShiftJisCharset || !IsAscii(font.typeface);
  if (japanese) {
    const bool rounded = named.contains(QStringLiteral("丸")) ||
                         named.contains(QStringLiteral("maru"), Qt::CaseInsensitive) ||
                         named.contains(QStringLiteral("round"), Qt::CaseInsensitive);
    if (rounded) {
      for (const char* family : kRoundedJapaneseFamilies) {
        if (FamilyInstalled(QString::fromUtf8(family))) return QString::fromUtf8(family);
      }
    }
    for (const char* family : kJapaneseFamilies) {
      if (FamilyInstalled(QString::fromLatin1(family))) return QString::fromLatin1(family);
    }
  }
  return QApplication::font().family();
}

QFont DialogQFont(const DialogFont& font) {
  QFont qfont(SubstituteFamily(font));
  const int points = font.pointSize > 0 ? font.pointSize : kDefaultPointSize;
  qfont.setPixelSize(std::max(1, PointsToPixels(points)));
  // Windows weights run 100..900 like CSS and OpenType; 0 means "don't care".
  const int weight = font.weight > 0 ? std::clamp(font.weight, 1, 1000) : 400;
  qfont.setWeight(static_cast<QFont::Weight>(weight));
  qfont.setItalic(font.italic);
  qfont.setKerning(false);  // GDI lays dialog text out without kerning
  return qfont;
}

DialogBaseUnits MeasureQFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const int total =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  units.baseWidth = std::max(1, static_cast<int>(std::lround(total / 52.0)));
  units.baseHeight = std::max(1, metrics.ascent() + metrics.descent());
  return units;
}

// ---------------------------------------------------------------------------
// The driver

namespace {

class QtDriver;

// A button whose check state only SetCheck changes: Qt's own toggling on a
// click (nextCheckState) is switched off, so a click is reported and the
// manager decides what it means for the radio group.
template <class Base>
class ManagedButton final : public Base {
 public:
  using Base::Base;

 protected:
  void nextCheckState() override {}
};

class DialogWindow final : public QWidget {
 public:
  DialogWindow(QtDriver& driver, WindowRef ref, QWidget* owner, Qt::WindowFlags flags)
      : QWidget(owner, flags), driver_(driver), ref_(ref) {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QtDriver& driver_;
  WindowRef ref_;
};

class MessageBoxWindow final : public QWidget {
 public:
  MessageBoxWindow(QtDriver& driver, const MessageBoxSpec& params, QWidget* owner, QStyle* style);

  void Answer(int result);
  QPushButton* DefaultButton() const { return defaultButton_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QtDriver& driver_;
  WindowRef ref_;
  std::optional<int> escapeResult_;
  QPushButton* defaultButton_ = nullptr;
  bool answered_ = false;
};

class InputFilter final : public QObject {
 public:
  explicit InputFilter(QtDriver& driver) : driver_(driver) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtDriver& driver_;
};

class QtDriver final : public Driver {
 public:
  explicit QtDriver(std::unique_ptr<QApplication> ownedApp);
  ~QtDriver() override;

  DialogBaseUnits MeasureDialogFont(const DialogFont& font) override;
  void CreateDialog(const DialogSpec& params) override;
  void ShowDialog(WindowRef dialog) override;
  void DestroyWindow(WindowRef window) override;
  void SetText(WindowRef window, const std::string& text) override;
  void SetCheck(WindowRef control, bool checked) override;
  void SetEnabled(WindowRef window, bool enabled) override;
  void SetVisible(WindowRef control, bool visible) override;
  void SetFocus(WindowRef control) override;
  void ShowMessageBox(const MessageBoxSpec& params) override;
  void ShowOpenFileDialog(const OpenFileSpec& params) override;
  DriverEvent WaitEvent() override;

  // For the widgets and the filter.
  void Post(DriverEvent event);
  void RequestQuit();
  void OnCloseRequested(WindowRef dialog);
  // Routes one input event aimed at `target`; true when it was consumed.
  bool FilterInput(QWidget* target, QEvent* event);

 private:
  struct DialogRecord {
    QPointer<DialogWindow> window;
    bool enabled = true;
    WindowRef pendingFocus = kNoWindow;
    std::vector<WindowRef> controls;
  };
  struct ControlRecord {
    WindowRef dialog = kNoWindow;
    ControlKind kind = ControlKind::Static;
    QPointer<QWidget> widget;   // the control itself
    QPointer<QFrame> edge;      // the sunken frame of WS_EX_CLIENTEDGE, if any
    bool wantReturn = false;    // a multi-line edit that keeps Enter
    bool visible = true;
  };

  QWidget* WidgetOf(WindowRef ref) const;
  QWidget* CreateControl(WindowRef dialogRef, DialogRecord& dialog, const ControlSpec& params, QWidget* parent);
  void Styled(QWidget* widget) const;
  void PlaceWindow(QWidget* window, const PixelRect& client, bool centered, QWidget* owner) const;
  // The most recently shown window that takes input, for a click on a
  // disabled dialog to bring forward (as Windows does for a modal popup).
  QWidget* TopmostEnabledWindow() const;
  DialogRecord* DialogFor(QWidget* window);

  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<QStyle> style_;
  std::unique_ptr<InputFilter> filter_;
  std::map<WindowRef, DialogRecord> dialogs_;
  std::map<WindowRef, ControlRecord> controls_;
  std::map<WindowRef, QPointer<MessageBoxWindow>> messageBoxes_;
  std::map<WindowRef, QPointer<QFileDialog>> fileDialogs_;
  std::vector<QPointer<QWidget>> shownOrder_;  // popups and dialogs, oldest first
  std::deque<DriverEvent> events_;
  QEventLoop* loop_ = nullptr;
  bool woken_ = false;
  bool quit_ = false;
};

// ---- Widgets ----

void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // the manager decides (IDCANCEL)
  driver_.OnCloseRequested(ref_);
}

MessageBoxWindow::MessageBoxWindow(QtDriver& driver, const MessageBoxSpec& params, QWidget* owner,
                                   QStyle* style)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         (params.escapeResult ? Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                            : Qt::WindowFlags())),
      driver_(driver),
      ref_(params.ref),
      escapeResult_(params.escapeResult) {
  if (style != nullptr) setStyle(style);
  setWindowTitle(Utf8(params.caption));
  // The message font of a Japanese desktop, 9 points.
  DialogFont messageFont;
  messageFont.typeface = "Meiryo UI";
  messageFont.pointSize = 9;
  messageFont.charset = kShiftJisCharset;
  setFont(DialogQFont(messageFont));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Upper band: icon and text on the window's base colour.
  auto* body = new QWidget(this);
  if (style != nullptr) body->setStyle(style);
  body->setAutoFillBackground(true);
  body->setBackgroundRole(QPalette::Base);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(24, 24, 24, 24);
  bodyLayout->setSpacing(12);
  QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
  switch (params.icon) {
    case MessageBoxIcon::None: break;
    case MessageBoxIcon::Error: pixmap = QStyle::SP_MessageBoxCritical; break;
    case MessageBoxIcon::Question: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case MessageBoxIcon::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case MessageBoxIcon::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
  }
  if (pixmap != QStyle::SP_CustomBase) {
    auto* icon = new QLabel(body);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(this->style()->standardIcon(pixmap).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    bodyLayout->addWidget(icon);
  }
  QString text = Utf8(params.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* label = new QLabel(text, body);
  label->setObjectName(QStringLiteral("text"));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  const int textWidth = QFontMetrics(font()).boundingRect(QRect(0, 0, 100000, 100000), 0, text).width();
  constexpr int kWrapWidth = 480;
  if (textWidth > kWrapWidth) {
    label->setWordWrap(true);
    label->setMinimumWidth(kWrapWidth);
  }
  bodyLayout->addWidget(label, 1);
  outer->addWidget(body, 1);

  // Lower band: the buttons, right-aligned as on current Windows desktops.
  auto* bar = new QWidget(this);
  if (style != nullptr) bar->setStyle(style);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(12, 10, 12, 10);
  barLayout->setSpacing(8);
  barLayout->addStretch(1);
  for (std::size_t i = 0; i < params.buttons.size(); ++i) {
    const MessageBoxButton& spec_button = params.buttons[i];
    auto* button = new QPushButton(Utf8(spec_button.label), bar);
    if (style != nullptr) button->setStyle(style);
    button->setMinimumSize(88, 26);
    button->setAutoDefault(true);  // Enter presses the focused button
    const int result = spec_button.result;
    QObject::connect(button, &QPushButton::clicked, this, [this, result] { Answer(result); });
    if (static_cast<int>(i) == params.defaultButton) {
      button->setDefault(true);
      defaultButton_ = button;
    }
    barLayout->addWidget(button);
  }
  outer->addWidget(bar, 0);

  // Wide enough for the caption as well.
  const int captionWidth = QFontMetrics(font()).horizontalAdvance(windowTitle()) + 120;
  setMinimumWidth(std::min(captionWidth, 600));
  setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void MessageBoxWindow::Answer(int result) {
  if (answered_) return;
  answered_ = true;
  hide();
  DriverEvent event;
  event.type = DriverEvent::Type::MessageBoxClosed;
  event.window = ref_;
  event.result = result;
  driver_.Post(std::move(event));
}

void MessageBoxWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (escapeResult_) Answer(*escapeResult_);
}

void MessageBoxWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (escapeResult_) Answer(*escapeResult_);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (defaultButton_ != nullptr) defaultButton_->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
    driver_.RequestQuit();
    return false;
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      if (watched->isWidgetType()) return driver_.FilterInput(static_cast<QWidget*>(watched), event);
      return false;
    default:
      return false;
  }
}

// ---- QtDriver ----

QtDriver::QtDriver(std::unique_ptr<QApplication> ownedApp)
    : ownedApp_(std::move(ownedApp)), style_(QStyleFactory::create(QStringLiteral("Windows"))) {
  // The manager ends the session; windows are never closed by Qt itself.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  filter_ = std::make_unique<InputFilter>(*this);
  QCoreApplication::instance()->installEventFilter(filter_.get());
}

QtDriver::~QtDriver() {
  QCoreApplication::instance()->removeEventFilter(filter_.get());
  for (auto& [ref, box] : messageBoxes_) delete box.data();
  for (auto& [ref, dialog] : fileDialogs_) delete dialog.data();
  // Owned dialogs are children of their owners: newest first.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) delete it->second.window.data();
  messageBoxes_.clear();
  fileDialogs_.clear();
  dialogs_.clear();
  controls_.clear();
  ownedApp_.reset();
}

void QtDriver::Styled(QWidget* widget) const {
  if (style_) widget->setStyle(style_.get());
}

DialogBaseUnits QtDriver::MeasureDialogFont(const DialogFont& font) { return MeasureQFont(DialogQFont(font)); }

QWidget* QtDriver::WidgetOf(WindowRef ref) const {
  if (auto it = dialogs_.find(ref); it != dialogs_.end()) return it->second.window;
  if (auto it = controls_.find(ref); it != controls_.end()) return it->second.widget;
  if (auto it = messageBoxes_.find(ref); it != messageBoxes_.end()) return it->second;
  if (auto it = fileDialogs_.find(ref); it != fileDialogs_.end()) return it->second;
  return nullptr;
}

QtDriver::DialogRecord* QtDriver::DialogFor(QWidget* window) {
  for (auto& [ref, record] : dialogs_) {
    if (record.window == window) return &record;
  }
  return nullptr;
}

void QtDriver::PlaceWindow(QWidget* window, const PixelRect& client, bool centered, QWidget* owner) const {
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QPoint topLeft;
  if (centered) {
    topLeft = QPoint(area.x() + (area.width() - client.width) / 2, area.y() + (area.height() - client.height) / 2);
  } else if (owner != nullptr) {
    topLeft = owner->mapToGlobal(QPoint(client.x, client.y));
  } else {
    topLeft = QPoint(client.x, client.y);
  }
  window->setGeometry(QRect(topLeft, QSize(client.width, client.height)));
}

QWidget* QtDriver::CreateControl(WindowRef dialogRef, DialogRecord& dialog, const ControlSpec& params,
                                 QWidget* parent) {
  QRect rect(params.rect.x, params.rect.y, params.rect.width, params.rect.height);
  ControlRecord record;
  record.dialog = dialogRef;
  record.kind = params.kind;
  record.visible = params.visible;

  // WS_EX_CLIENTEDGE around a button or static: a 2-pixel sunken frame with
  // the control inside it, as Windows insets the client area. Edits draw
  // their own sunken frame.
  const bool edgeFrame = params.clientEdge && params.kind != ControlKind::Edit && params.kind != ControlKind::GroupBox;
  if (edgeFrame) {
    auto* edge = new QFrame(parent);
    Styled(edge);
    edge->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    edge->setLineWidth(2);
    edge->setGeometry(rect);
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    edge->setFocusPolicy(Qt::NoFocus);
    record.edge = edge;
    rect.adjust(2, 2, -2, -2);
  }

  const QString text = Utf8(params.text);
  QWidget* widget = nullptr;
  switch (params.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(false);
      button->setDefault(params.kind == ControlKind::DefPushButton);
      widget = button;
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      QAbstractButton* button = nullptr;
      if (params.pushLike) {
        button = new ManagedButton<QPushButton>(text, parent);
        static_cast<QPushButton*>(button)->setAutoDefault(false);
      } else if (params.kind == ControlKind::CheckBox) {
        button = new ManagedButton<QCheckBox>(text, parent);
      } else {
        button = new ManagedButton<QRadioButton>(text, parent);
      }
      button->setCheckable(true);
      button->setAutoExclusive(false);  // the manager runs the groups
      button->setChecked(false);
      widget = button;
      break;
    }
    case ControlKind::GroupBox: {
      // A frame with a caption, drawn behind the controls it surrounds; they
      // stay children of the dialog.
      auto* box = new QGroupBox(text, parent);
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = box;
      break;
    }
    case ControlKind::Edit: {
      const bool framed = params.border || params.clientEdge;
      if (params.multiLine) {
        auto* edit = new QPlainTextEdit(parent);
        QString content = text;
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->setPlainText(content);
        edit->setReadOnly(params.readOnly);
        edit->setVerticalScrollBarPolicy(params.vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(params.hScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Without a horizontal scroll the text wraps at the edge, anywhere
        // in Japanese text, at word boundaries in Latin text.
        if (params.hScroll || params.autoHScroll) {
          edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        } else {
          edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
          edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        if (!framed) edit->setFrameStyle(QFrame::NoFrame);
        // Tab stops every 32 horizontal dialog units, as in Windows edits.
        const DialogBaseUnits units = MeasureQFont(parent->font());
        edit->setTabStopDistance(8.0 * units.baseWidth);
        record.wantReturn = params.wantReturn;
        if (params.readOnly) {
          // Read-only edits are drawn on the dialog's colour.
          QPalette palette = edit->palette();
          palette.setColor(QPalette::Base, palette.color(QPalette::Window));
          edit->setPalette(palette);
        }
        edit->setFocusPolicy(Qt::ClickFocus);
        widget = edit;
      } else {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(params.readOnly);
        edit->setFrame(framed);
        edit->setFocusPolicy(Qt::ClickFocus);
        widget = edit;
      }
      break;
    }
    case ControlKind::Static: {
      QString content = text;
      content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      auto* label = new QLabel(content, parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (params.border) label->setFrameStyle(QFrame::Box | QFrame::Plain);
      if (params.clientEdge) label->setFrameStyle(QFrame::NoFrame);  // the edge frame draws it
      widget = label;
      break;
    }
  }

  Styled(widget);
  widget->setGeometry(rect);
  // Buttons take the focus only from the manager (SetFocus); a click on a
  // button does not move it, so the manager's idea of the focus holds.
  if (params.kind != ControlKind::Edit) widget->setFocusPolicy(Qt::NoFocus);
  widget->setEnabled(params.enabled);
  if (record.edge) record.edge->setEnabled(params.enabled);
  if (!params.visible) {
    widget->hide();
    if (record.edge) record.edge->hide();
  }
  record.widget = widget;
  controls_[params.ref] = record;
  dialog.controls.push_back(params.ref);

  if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && params.kind != ControlKind::GroupBox) {
    const WindowRef controlRef = params.ref;
    QObject::connect(button, &QAbstractButton::clicked, button, [this, controlRef] {
      auto control = controls_.find(controlRef);
      if (control == controls_.end()) return;
      auto owner = dialogs_.find(control->second.dialog);
      if (owner == dialogs_.end() || !owner->second.enabled) return;
      DriverEvent event;
      event.type = DriverEvent::Type::Clicked;
      event.window = control->second.dialog;
      event.control = controlRef;
      Post(std::move(event));
    });
  }
  return widget;
}

void QtDriver::CreateDialog(const DialogSpec& params) {
  QWidget* owner = nullptr;
  if (auto it = dialogs_.find(params.owner); it != dialogs_.end()) owner = it->second.window;

  Qt::WindowFlags flags = owner != nullptr ? Qt::Dialog : Qt::Window;
  if (params.titleBar) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (params.closeBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }

  DialogRecord& record = dialogs_[params.ref];
  auto* window = new DialogWindow(*this, params.ref, owner, flags);
  record.window = window;
  Styled(window);
  window->setWindowTitle(Utf8(params.caption));
  window->setFont(DialogQFont(params.font));
  window->setFixedSize(params.client.width, params.client.height);
  PlaceWindow(window, params.client, params.centered, owner);

  for (const ControlSpec& control : params.controls) {
    CreateControl(params.ref, record, control, window);
  }
}

void QtDriver::ShowDialog(WindowRef dialog) {
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end() || !it->second.window) return;
  DialogWindow* window = it->second.window;
  window->show();
  window->raise();
  window->activateWindow();
  if (it->second.pendingFocus != kNoWindow) {
    if (QWidget* control = WidgetOf(it->second.pendingFocus)) control->setFocus(Qt::OtherFocusReason);
  }
  shownOrder_.push_back(window);
}

void QtDriver::DestroyWindow(WindowRef window) {
  if (auto it = dialogs_.find(window); it != dialogs_.end()) {
    for (WindowRef control : it->second.controls) controls_.erase(control);
    QPointer<DialogWindow> widget = it->second.window;
    dialogs_.erase(it);
    if (widget) {
      widget->hide();
      delete widget.data();
    }
  } else if (auto box = messageBoxes_.find(window); box != messageBoxes_.end()) {
    QPointer<MessageBoxWindow> widget = box->second;
    messageBoxes_.erase(box);
    delete widget.data();
  } else if (auto file = fileDialogs_.find(window); file != fileDialogs_.end()) {
    QPointer<QFileDialog> widget = file->second;
    fileDialogs_.erase(file);
    if (widget) {
      widget->hide();
      delete widget.data();
    }
  }
  std::erase_if(shownOrder_, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

void QtDriver::SetText(WindowRef window, const std::string& utf8) {
  QString text = Utf8(utf8);
  if (auto it = dialogs_.find(window); it != dialogs_.end()) {
    if (it->second.window) it->second.window->setWindowTitle(text);
    return;
  }
  auto it = controls_.find(window);
  if (it == controls_.end() || !it->second.widget) return;
  QWidget* widget = it->second.widget;
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(text);
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setText(text);
  }
}

void QtDriver::SetCheck(WindowRef control, bool checked) {
  auto it = controls_.find(control);
  if (it == controls_.end()) return;
  if (auto* button = qobject_cast<QAbstractButton*>(it->second.widget.data())) {
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
  }
}

void QtDriver::SetEnabled(WindowRef window, bool enabled) {
  if (auto it = dialogs_.find(window); it != dialogs_.end()) {
    // A disabled dialog keeps drawing its controls as they are (they are not
    // greyed, as on Windows); the input filter keeps the user's input away.
    it->second.enabled = enabled;
    return;
  }
  auto it = controls_.find(window);
  if (it == controls_.end()) return;
  if (it->second.widget) it->second.widget->setEnabled(enabled);
  if (it->second.edge) it->second.edge->setEnabled(enabled);
}

void QtDriver::SetVisible(WindowRef control, bool visible) {
  auto it = controls_.find(control);
  if (it == controls_.end()) return;
  it->second.visible = visible;
  if (it->second.widget) it->second.widget->setVisible(visible);
  if (it->second.edge) it->second.edge->setVisible(visible);
}

void QtDriver::SetFocus(WindowRef control) {
  auto it = controls_.find(control);
  if (it == controls_.end() || !it->second.widget) return;
  if (auto dialog = dialogs_.find(it->second.dialog); dialog != dialogs_.end()) {
    dialog->second.pendingFocus = control;
  }
  it->second.widget->setFocus(Qt::OtherFocusReason);
}

void QtDriver::ShowMessageBox(const MessageBoxSpec& params) {
  QWidget* owner = nullptr;
  if (auto it = dialogs_.find(params.owner); it != dialogs_.end()) owner = it->second.window;
  auto* box = new MessageBoxWindow(*this, params, owner, style_.get());
  messageBoxes_[params.ref] = box;
  box->setWindowModality(Qt::NonModal);  // the manager disabled the owner, if any
  // Centred on the owner, or on the screen.
  const QSize size = box->size();
  QRect area;
  if (owner != nullptr) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    area = QRect(0, 0, 1024, 768);
  }
  box->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
  box->show();
  box->raise();
  box->activateWindow();
  if (QPushButton* button = box->DefaultButton()) button->setFocus(Qt::OtherFocusReason);
  shownOrder_.push_back(box);
}

void QtDriver::ShowOpenFileDialog(const OpenFileSpec& params) {
  QWidget* owner = nullptr;
  if (auto it = dialogs_.find(params.owner); it != dialogs_.end()) owner = it->second.window;
  auto* dialog = new QFileDialog(owner);
  fileDialogs_[params.ref] = dialog;
  // Qt's own dialog, the same on every desktop and drivable by tests.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(params.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setWindowTitle(params.title.empty() ? QStringLiteral("開く") : Utf8(params.title));
  dialog->setWindowModality(Qt::NonModal);  // the manager disabled the owner, if any
  dialog->setDirectory(params.initialDirectory.empty() ? QDir::currentPath() : Utf8(params.initialDirectory));

  // Qt reads a filter's patterns from the parenthesised list at the end of
  // its text. Each description gets that list appended, and the dialog hides
  // it again (HideNameFilterDetails), so exactly the description is shown.
  // "*.*" matches every name on Windows, with or without a dot; Qt's "*.*"
  // would need a dot, so it becomes "*".
  QStringList filters;
  QStringList descriptions;  // what selectedNameFilter() gives back with the details hidden
  for (const FileFilter& filter : params.filters) {
    descriptions << Utf8(filter.description);
    QStringList patterns = Utf8(filter.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    filters << Utf8(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    const int initial = params.initialFilter >= 0 && params.initialFilter < filters.size() ? params.initialFilter : 0;
    dialog->selectNameFilter(filters.at(initial));
  }
  if (!params.defaultExtension.empty()) dialog->setDefaultSuffix(Utf8(params.defaultExtension));
  if (!params.initialFileName.empty()) dialog->selectFile(Utf8(params.initialFileName));

  const WindowRef ref = params.ref;
  QObject::connect(dialog, &QDialog::finished, dialog, [this, ref, dialog, filters, descriptions](int result) {
    DriverEvent event;
    event.type = DriverEvent::Type::OpenFileClosed;
    event.window = ref;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
      event.path = QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath().toStdString();
      const QString selected = dialog->selectedNameFilter();
      const qsizetype index = filters.contains(selected) ? filters.indexOf(selected) : descriptions.indexOf(selected);
      event.filterIndex = std::max<int>(0, static_cast<int>(index));
    }
    dialog->hide();
    Post(std::move(event));
  });
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  shownOrder_.push_back(dialog);
}

void QtDriver::Post(DriverEvent event) {
  events_.push_back(std::move(event));
  woken_ = true;
  if (loop_ != nullptr) loop_->quit();
}

void QtDriver::RequestQuit() {
  quit_ = true;
  woken_ = true;
  if (loop_ != nullptr) loop_->quit();
}

DriverEvent QtDriver::WaitEvent() {
  while (events_.empty() && !quit_) {
    QEventLoop loop;
    loop_ = &loop;
    woken_ = false;
    loop.exec();
    loop_ = nullptr;
    // The loop ends when Post wakes it, or when the application exits
    // (QCoreApplication::exit ends every loop): then the session is over.
    if (!woken_) quit_ = true;
  }
  if (!events_.empty()) {
    DriverEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  return DriverEvent{};  // Type::Quit
}

void QtDriver::OnCloseRequested(WindowRef dialog) {
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end() || !it->second.enabled) return;
  DriverEvent event;
  event.type = DriverEvent::Type::CloseRequested;
  event.window = dialog;
  Post(std::move(event));
}

QWidget* QtDriver::TopmostEnabledWindow() const {
  for (auto it = shownOrder_.rbegin(); it != shownOrder_.rend(); ++it) {
    QWidget* window = it->data();
    if (window == nullptr || !window->isVisible()) continue;
    bool disabledDialog = false;
    for (const auto& [ref, record] : dialogs_) {
      if (record.window == window && !record.enabled) disabledDialog = true;
    }
    if (!disabledDialog) return window;
  }
  return nullptr;
}

bool QtDriver::FilterInput(QWidget* target, QEvent* event) {
  QWidget* window = target->window();
  DialogRecord* dialog = DialogFor(window);
  if (dialog == nullptr) return false;  // message boxes, file dialogs: Qt's own

  auto ref = WindowRef(0);
  for (const auto& [r, record] : dialogs_) {
    if (&record == dialog) ref = r;
  }

  if (!dialog->enabled) {
    if (event->type() == QEvent::MouseButtonPress) {
      // Bring the window that holds the dialog disabled to the front.
      if (QWidget* top = TopmostEnabledWindow(); top != nullptr && top != window) {
        top->raise();
        top->activateWindow();
      }
    }
    return true;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;

  auto* keyEvent = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  std::optional<Key> key;
  switch (keyEvent->key()) {
    case Qt::Key_Tab:
      key = (keyEvent->modifiers() & Qt::ShiftModifier) ? Key::ShiftTab : Key::Tab;
      break;
    case Qt::Key_Backtab: key = Key::ShiftTab; break;
    case Qt::Key_Escape: key = Key::Escape; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Enter belongs to a focused multi-line edit that wants it.
      for (const auto& [r, control] : controls_) {
        if (control.dialog == ref && control.wantReturn && control.widget &&
            (control.widget == target || control.widget->isAncestorOf(target))) {
          return false;
        }
      }
      key = Key::Enter;
      break;
    }
    default: return false;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key so that no shortcut takes it; it then arrives as KeyPress.
    event->accept();
    return true;
  }
  if (modifiers == Qt::NoModifier) {
    DriverEvent driverEvent;
    driverEvent.type = DriverEvent::Type::KeyPressed;
    driverEvent.window = ref;
    driverEvent.key = *key;
    Post(std::move(driverEvent));
  }
  return true;  // never to the native focus chain
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Qt ends the process (qFatal) when its platform cannot start. Say why
// instead, for the two common cases: no display at all, and an X display
// named by DISPLAY that cannot be reached (a closed virtual display, a
// remote login without X forwarding). An explicit QT_QPA_PLATFORM other
// than xcb is taken as the user's choice.
bool DisplayUsable() {
  const char* platform = Environment("QT_QPA_PLATFORM");
  const char* x11 = Environment("DISPLAY");
  if (platform == nullptr && x11 == nullptr && Environment("WAYLAND_DISPLAY") == nullptr) {
    std::fputs(
        "vesk: no display found. Start it on a desktop, under a virtual display (xvfb-run -a vesk), "
        "or use the windowless command vesk-resample.\n",
        stderr);
    return false;
  }
#if VESK_HAVE_XCB
  const bool xcb = platform != nullptr ? std::string_view(platform).starts_with("xcb")
                                       : Environment("WAYLAND_DISPLAY") == nullptr;
  if (xcb && x11 != nullptr) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reachable) {
      std::fprintf(stderr,
                   "vesk: cannot open the display %s. Start it on a desktop, under a virtual display "
                   "(xvfb-run -a vesk), or use the windowless command vesk-resample.\n",
                   x11);
      return false;
    }
  }
#endif
  return true;
}

}  // namespace
}  // namespace vesk::platform::qt

namespace vesk::platform {

std::unique_ptr<Driver> CreateDriver(int& argc, char** argv) {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QApplication*>(existing) == nullptr) {
      std::fputs("vesk: the running Qt application has no widgets (QApplication needed).\n", stderr);
      return nullptr;
    }
    return std::make_unique<qt::QtDriver>(nullptr);
  }
  if (!qt::DisplayUsable()) return nullptr;
  static int fallbackArgc = 1;
  static char fallbackName[] = "vesk";
  static char* fallbackArgv[] = {fallbackName, nullptr};
  int& useArgc = (argv != nullptr && argc > 0) ? argc : fallbackArgc;
  char** useArgv = (argv != nullptr && argc > 0) ? argv : fallbackArgv;
  auto app = std::make_unique<QApplication>(useArgc, useArgv);
  QGuiApplication::setDesktopFileName(QStringLiteral("vesk"));
  // Qt's own texts (the file dialog's buttons and labels) in the user's
  // language, as the system's file dialog would show them.
  auto* translator = new QTranslator(app.get());
  if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
  return std::make_unique<qt::QtDriver>(std::move(app));
}

}  // namespace vesk::platform
