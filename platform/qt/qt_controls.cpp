// The Qt backend's dialog windows and controls: the top-level widget of a
// dialog and where it goes, one Qt widget per ControlKind with the
// template's styles, the shared "Windows" style, and the calls that change
// a control's text, check state, enabled state and visibility.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextOption>

#include <utility>

#include "platform/qt/qt_driver.h"
#include "platform/qt/qt_internal.h"

namespace vesk::platform::qt {

void QtDriver::Styled(QWidget* widget) const {
  if (style_) widget->setStyle(style_.get());
}

void QtDriver::PlaceWindow(QWidget* window, const PixelRect& client, bool centered,
                           QWidget* owner) const {
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QPoint topLeft;
  if (centered) {
    topLeft = QPoint(area.x() + (area.width() - client.width) / 2,
                     area.y() + (area.height() - client.height) / 2);
  } else if (owner != nullptr) {
    topLeft = owner->mapToGlobal(QPoint(client.x, client.y));
  } else {
    topLeft = QPoint(client.x, client.y);
  }
  window->setGeometry(QRect(topLeft, QSize(client.width, client.height)));
}

QWidget* QtDriver::CreateControl(WindowRef dialogRef, DialogRecord& dialog,
                                 const ControlSpec& params, QWidget* parent) {
  QRect rect(params.rect.x, params.rect.y, params.rect.width, params.rect.height);
  ControlRecord record;
  record.dialog = dialogRef;
  record.kind = params.kind;
  record.visible = params.visible;

  // WS_EX_CLIENTEDGE around a button or static: a 2-pixel sunken frame with
  // the control inside it, as Windows insets the client area. Edits draw
  // their own sunken frame.
  const bool edgeFrame =
      params.clientEdge && params.kind != ControlKind::Edit && params.kind != ControlKind::GroupBox;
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
        edit->setVerticalScrollBarPolicy(params.vScroll ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(params.hScroll ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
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

  if (auto* button = qobject_cast<QAbstractButton*>(widget);
      button != nullptr && params.kind != ControlKind::GroupBox) {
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

}  // namespace vesk::platform::qt
