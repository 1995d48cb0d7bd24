// The Qt backend's fonts: which family draws a template's font, at what
// pixel size, and its dialog base units (see qt_driver.h).

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/qt/qt_driver.h"
#include "platform/qt/qt_internal.h"

namespace vesk::platform::qt {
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
  const int total = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  units.baseWidth = std::max(1, static_cast<int>(std::lround(total / 52.0)));
  units.baseHeight = std::max(1, metrics.ascent() + metrics.descent());
  return units;
}

}  // namespace vesk::platform::qt
