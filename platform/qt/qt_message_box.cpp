// The Qt backend's message boxes: MessageBoxWindow (caption, optional
// icon, text, a row of buttons; Escape and the close box only when the box
// has a cancel-like answer) and QtDriver::ShowMessageBox, which places it.

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "platform/qt/qt_driver.h"
#include "platform/qt/qt_internal.h"

namespace vesk::platform::qt {

// Builds a modeless message box from a spec and reports the user's choice as an event instead of a
// return value. ShowMessageBox constructs the window, whose size is already fixed by then,
// registers it, places it, then shows and focuses it. Button clicks, Enter, Escape and the close
// box all end in Answer, which hides the box and posts one MessageBoxClosed event carrying ref_.
// Without an escape result the frame gets no close button, and Escape and close requests do
// nothing.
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
  // Qt does not pass a widget's own style on to its children, so it is set again on the body, the
  // bar and each button.
  if (style != nullptr) body->setStyle(style);
  body->setAutoFillBackground(true);
  body->setBackgroundRole(QPalette::Base);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(24, 24, 24, 24);
  bodyLayout->setSpacing(12);
  // SP_CustomBase marks "no icon": no case assigns it, so for None the icon label is never
  // created.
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
    // The style parameter hides QWidget::style() and may be null, hence this->.
    icon->setPixmap(this->style()->standardIcon(pixmap).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    bodyLayout->addWidget(icon);
  }
  QString text = Utf8(params.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* label = new QLabel(text, body);
  label->setObjectName(QStringLiteral("text"));
  // Left to itself, QLabel guesses the format and could render a text containing tags as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  // The huge rectangle prevents wrapping, so this is the width of the longest line: at 300 pixels
  // the label stays unwrapped, at 700 it wraps with a minimum width of 480.
  const int textWidth =
      QFontMetrics(font()).boundingRect(QRect(0, 0, 100000, 100000), 0, text).width();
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
    // Copied because the lambda outlives this loop's reference into params.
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
  // A 200-pixel caption asks for 320; one of 700 would ask for 820 and is held to 600.
  setMinimumWidth(std::min(captionWidth, 600));
  // Must come last, once the contents and the minimum width are known.
  setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void MessageBoxWindow::Answer(int result) {
  // The first answer wins; a later click or close request posts nothing.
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
  // Keeps Qt from closing the window itself; hiding it is left to Answer.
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
    // Reached when no focused button has taken the key; click() follows the same path as the
    // mouse.
    if (defaultButton_ != nullptr) defaultButton_->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QtDriver::ShowMessageBox(const MessageBoxSpec& params) {
  QWidget* owner = nullptr;
  // An owner not found in dialogs_ leaves the box unowned and centred on the screen.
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
  // An owner at x 100, 281 wide, puts a 201-wide box at 140; a 401-wide box starts left of it, at
  // 40.
  box->move(area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2);
  box->show();
  box->raise();
  box->activateWindow();
  if (QPushButton* button = box->DefaultButton()) button->setFocus(Qt::OtherFocusReason);
  shownOrder_.push_back(box);
}

}  // namespace vesk::platform::qt
