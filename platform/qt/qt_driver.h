// The Qt 6 Widgets backend of the stand-in for the Windows dialog API.
//
// Implements the Driver of platform/driver.h with real windows: one top-level
// QWidget per dialog, one widget per control placed at the pixel rectangle
// the manager computed, a small message box window and Qt's own (non-native)
// QFileDialog. The dialog behaviour (check states, focus, Escape, Enter, Tab,
// modality) stays with the manager; this backend only draws and reports.
//
// CreateDriver (driver.h) is defined in qt_display.cpp. It uses the running
// QApplication when there is one (a test that drives the windows creates
// it first); otherwise it creates one from main's arguments.
//
// The functions below are the font rules, exposed for the tests.

#ifndef VESK_PLATFORM_QT_QT_DRIVER_H_
#define VESK_PLATFORM_QT_QT_DRIVER_H_

#include <QFont>
#include <QString>

#include "platform/driver.h"

namespace vesk::platform::qt {

// Windows draws dialogs at 96 logical pixels per inch whatever the screen:
// pixels = points * 96 / 72, rounded half away from zero (MulDiv). The same
// pixel size is used to measure and to draw, so a dialog's layout does not
// depend on the screen's resolution.
int PointsToPixels(int points);

// The family this backend draws `font` with. The named family when it is
// installed; otherwise, for a Japanese font (character set 128, or a name
// outside ASCII), a rounded Japanese family when the name asks for a rounded
// one (丸, "Maru", "Round"), then any Japanese family; otherwise, and when
// none of those is installed, the application's default family.
// "HG丸ｺﾞｼｯｸM-PRO" thus becomes "MotoyaLMaru" (Debian's
// fonts-motoya-l-maruberi), or "Noto Sans CJK JP" (fonts-noto-cjk).
QString SubstituteFamily(const DialogFont& font);

// The font a dialog and all its controls are drawn with: the substituted
// family at PointsToPixels(pointSize) pixels (9 points for the default font),
// with the template's weight and slant.
QFont DialogQFont(const DialogFont& font);

// The dialog base units of `font` as Windows defines them (see
// DialogBaseUnits in driver.h): the 52 Latin letters' total advance divided
// by 52, rounded to nearest, and ascent + descent. Both at least 1.
DialogBaseUnits MeasureQFont(const QFont& font);

}  // namespace vesk::platform::qt

#endif  // VESK_PLATFORM_QT_QT_DRIVER_H_
