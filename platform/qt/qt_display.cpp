// The Qt backend's start: whether a display is there (DisplayUsable) and
// CreateDriver (driver.h), which makes the QApplication when the program has
// none and installs Qt's translations and the "Windows" style.

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#if VESK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/qt/qt_internal.h"

namespace vesk::platform::qt {
namespace {

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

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
      std::fprintf(
          stderr,
          "vesk: cannot open the display %s. Start it on a desktop, under a virtual display "
          "(xvfb-run -a vesk), or use the windowless command vesk-resample.\n",
          x11);
      return false;
    }
  }
#endif
  return true;
}

}  // namespace vesk::platform::qt

namespace vesk::platform {

std::unique_ptr<Driver> CreateDriver(int& argc, char** argv) {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QApplication*>(existing) == nullptr) {
      std::fputs("vesk: the running Qt application has no widgets (QApplication needed).\n",
                 stderr);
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
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
    QApplication::setStyle(style);
  return std::make_unique<qt::QtDriver>(std::move(app));
}

}  // namespace vesk::platform
