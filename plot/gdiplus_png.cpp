// The GDI+ renderer. See gdiplus_png.h.
//
// GDI+ is called through its flat interface, each function looked up in
// gdiplus.dll by name; the declarations of <gdiplus.h> give their types.

#include "plot/gdiplus_png.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <mutex>
#include <string>
#include <vector>

#include "plot/embedded_fonts.h"
#include "plot/list_check.h"
#include "plot/shapes.h"

namespace vesk::plot {
namespace {

namespace G = Gdiplus;
namespace X = Gdiplus::DllExports;

// The functions used, by name, with the types of their declarations.
// clang-format off
#define VESK_GDIPLUS_FUNCTIONS(F)                                                         \
  F(GdipCreateBitmapFromScan0) F(GdipGetImageGraphicsContext) F(GdipDeleteGraphics)       \
  F(GdipDisposeImage) F(GdipGraphicsClear) F(GdipSetSmoothingMode)                        \
  F(GdipSetPixelOffsetMode) F(GdipSetTextRenderingHint) F(GdipCreateSolidFill)            \
  F(GdipDeleteBrush) F(GdipCreatePen1) F(GdipDeletePen) F(GdipSetPenLineCap197819)        \
  F(GdipSetPenLineJoin) F(GdipFillRectangle) F(GdipDrawRectangle) F(GdipDrawLines)        \
  F(GdipDrawLine) F(GdipFillPolygon) F(GdipDrawPolygon) F(GdipFillEllipse)                \
  F(GdipDrawEllipse) F(GdipSetClipRect) F(GdipResetClip) F(GdipTranslateWorldTransform)   \
  F(GdipRotateWorldTransform) F(GdipResetWorldTransform) F(GdipNewPrivateFontCollection)  \
  F(GdipPrivateAddMemoryFont) F(GdipCreateFontFamilyFromName) F(GdipDeleteFontFamily)     \
  F(GdipCreateFont) F(GdipDeleteFont) F(GdipGetCellAscent) F(GdipGetEmHeight)             \
  F(GdipStringFormatGetGenericTypographic) F(GdipCloneStringFormat)                       \
  F(GdipSetStringFormatFlags) F(GdipDeleteStringFormat) F(GdipDrawString)                 \
  F(GdipSaveImageToStream) F(GdipCreateBitmapFromStream) F(GdipGetImageWidth)             \
  F(GdipGetImageHeight) F(GdipBitmapLockBits) F(GdipBitmapUnlockBits)
// clang-format on

struct Api {
#define VESK_DECLARE(name) decltype(&X::name) name = nullptr;
  VESK_GDIPLUS_FUNCTIONS(VESK_DECLARE)
#undef VESK_DECLARE
  decltype(&G::GdiplusStartup) GdiplusStartup = nullptr;
  decltype(&CreateStreamOnHGlobal) createStream = nullptr;
  decltype(&GetHGlobalFromStream) hglobalOf = nullptr;
  ULONG_PTR token = 0;
  G::GpFontCollection* fonts = nullptr;  // the embedded DejaVu Sans
  std::string error;                     // why it is not there
};

// GDI+ loaded and started once, for the life of the process.
Api& Load() {
  static Api api;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE gdiplus = LoadLibraryW(L"gdiplus.dll");
    HMODULE ole = LoadLibraryW(L"ole32.dll");
    if (gdiplus == nullptr || ole == nullptr) {
      api.error = "GDI+ (gdiplus.dll) or ole32.dll does not load";
      return;
    }
    bool all = true;
#define VESK_LOOK_UP(name)                                      \
  api.name = reinterpret_cast<decltype(api.name)>(              \
      reinterpret_cast<void*>(GetProcAddress(gdiplus, #name))); \
  all = all && api.name != nullptr;
    VESK_GDIPLUS_FUNCTIONS(VESK_LOOK_UP)
#undef VESK_LOOK_UP
    api.GdiplusStartup = reinterpret_cast<decltype(api.GdiplusStartup)>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdiplusStartup")));
    all = all && api.GdiplusStartup != nullptr;
    api.createStream = reinterpret_cast<decltype(api.createStream)>(
        reinterpret_cast<void*>(GetProcAddress(ole, "CreateStreamOnHGlobal")));
    api.hglobalOf = reinterpret_cast<decltype(api.hglobalOf)>(
        reinterpret_cast<void*>(GetProcAddress(ole, "GetHGlobalFromStream")));
    if (!all || api.createStream == nullptr || api.hglobalOf == nullptr) {
      api.error = "GDI+ lacks a function the picture needs";
      return;
    }
    G::GdiplusStartupInput input;
    if (api.GdiplusStartup(&api.token, &input, nullptr) != G::Ok) {
      api.error = "GDI+ does not start";
      return;
    }
    // Kept to the end of the process, as GDI+ itself.
    if (api.GdipNewPrivateFontCollection(&api.fonts) != G::Ok) {
      api.error = "GDI+ has no font collection";
      return;
    }
    for (std::size_t k = 0; k < kEmbeddedFontCount; ++k) {
      if (api.GdipPrivateAddMemoryFont(api.fonts, kEmbeddedFonts[k].bytes,
                                       static_cast<INT>(kEmbeddedFonts[k].size)) != G::Ok) {
        api.error = "GDI+ does not take the embedded font";
        return;
      }
    }
  });
  return api;
}

float Px(std::int32_t v) { return static_cast<float>(v) / VESK_PLOT_SCALE; }

std::wstring Wide(const char* text, std::size_t size) {
  if (size == 0) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n);
  return out;
}

// A GDI+ object deleted at the end of its scope.
template <typename T, typename Deleter>
struct Owned {
  T* p = nullptr;
  Deleter del;
  explicit Owned(Deleter d) : del(d) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p != nullptr) del(p);
  }
};

// The fonts of one picture, by size and style, made as the texts need them.
class Fonts {
 public:
  explicit Fonts(Api& api) : api_(api) {
    api_.GdipCreateFontFamilyFromName(L"DejaVu Sans", api_.fonts, &dejavu_);
    // A Japanese font of the system's: the first one it has.
    for (const wchar_t* name : {L"Yu Gothic UI", L"Meiryo UI", L"Meiryo", L"MS UI Gothic",
                                L"MS Gothic", L"Noto Sans CJK JP"}) {
      if (api_.GdipCreateFontFamilyFromName(name, nullptr, &fallback_) == G::Ok) break;
      fallback_ = nullptr;
    }
  }
  ~Fonts() {
    for (auto& f : made_) api_.GdipDeleteFont(f.font);
    if (dejavu_ != nullptr) api_.GdipDeleteFontFamily(dejavu_);
    if (fallback_ != nullptr) api_.GdipDeleteFontFamily(fallback_);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The font and its ascent in pixels, or nullptr.
  G::GpFont* Get(int style, float size, float* ascent) {
    const bool fallback = (style & VESK_PLOT_TEXT_FALLBACK) != 0;
    const INT fontStyle = (style & VESK_PLOT_TEXT_BOLD) ? G::FontStyleBold : G::FontStyleRegular;
    for (const Made& m : made_) {
      if (m.fallback == fallback && m.style == fontStyle && m.size == size) {
        *ascent = m.ascent;
        return m.font;
      }
    }
    G::GpFontFamily* family = fallback && fallback_ != nullptr ? fallback_ : dejavu_;
    if (family == nullptr) return nullptr;
    Made m{fallback, fontStyle, size, nullptr, 0.0f};
    if (api_.GdipCreateFont(family, size, fontStyle, G::UnitPixel, &m.font) != G::Ok) {
      return nullptr;
    }
    UINT16 cellAscent = 0, em = 0;
    api_.GdipGetCellAscent(family, fontStyle, &cellAscent);
    api_.GdipGetEmHeight(family, fontStyle, &em);
    m.ascent = em > 0 ? size * cellAscent / em : size * 0.93f;
    made_.push_back(m);
    *ascent = m.ascent;
    return m.font;
  }

 private:
  struct Made {
    bool fallback;
    INT style;
    float size;
    G::GpFont* font;
    float ascent;
  };
  Api& api_;
  G::GpFontFamily* dejavu_ = nullptr;
  G::GpFontFamily* fallback_ = nullptr;
  std::vector<Made> made_;
};

class Painter {
 public:
  Painter(Api& api, G::GpGraphics* g, const VeskPlotList& list)
      : api_(api), g_(g), list_(list), fonts_(api) {
    G::GpStringFormat* typographic = nullptr;
    api_.GdipStringFormatGetGenericTypographic(&typographic);
    api_.GdipCloneStringFormat(typographic, &format_);
    api_.GdipSetStringFormatFlags(format_, G::StringFormatFlagsNoWrap | G::StringFormatFlagsNoClip |
                                               G::StringFormatFlagsMeasureTrailingSpaces);
  }
  ~Painter() {
    if (format_ != nullptr) api_.GdipDeleteStringFormat(format_);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void Draw() {
    api_.GdipSetSmoothingMode(g_, G::SmoothingModeAntiAlias);
    // Pixel edges on whole coordinates, as in the SVG and Qt's pictures.
    api_.GdipSetPixelOffsetMode(g_, G::PixelOffsetModeHalf);
    api_.GdipSetTextRenderingHint(g_, G::TextRenderingHintAntiAlias);
    for (std::size_t n = 0; n < list_.item_count; ++n) Item(list_.items[n]);
  }

 private:
  G::GpSolidFill* Brush(std::uint32_t colour) {
    G::GpSolidFill* b = nullptr;
    api_.GdipCreateSolidFill(colour, &b);
    return b;
  }
  G::GpPen* Pen(std::uint32_t colour, std::int32_t line, G::LineCap cap, G::LineJoin join) {
    G::GpPen* p = nullptr;
    api_.GdipCreatePen1(colour, Px(line), G::UnitPixel, &p);
    if (p != nullptr) {
      api_.GdipSetPenLineCap197819(p, cap, cap, G::DashCapFlat);
      api_.GdipSetPenLineJoin(p, join);
    }
    return p;
  }
  std::vector<G::PointF> Points(const VeskPlotItem& item) const {
    std::vector<G::PointF> out;
    out.reserve(item.count);
    for (std::uint32_t k = 0; k < item.count; ++k) {
      const VeskPlotPoint& p = list_.points[item.first + k];
      out.emplace_back(Px(p.x), Px(p.y));
    }
    return out;
  }

  void Item(const VeskPlotItem& item) {
    const auto deleteBrush = [this](G::GpSolidFill* b) { api_.GdipDeleteBrush(b); };
    const auto deletePen = [this](G::GpPen* p) { api_.GdipDeletePen(p); };
    Owned<G::GpSolidFill, decltype(deleteBrush)> brush(deleteBrush);
    Owned<G::GpPen, decltype(deletePen)> pen(deletePen);
    switch (item.kind) {
      case VESK_PLOT_RECT:
        if (item.line == 0) {
          brush.p = Brush(item.colour);
          api_.GdipFillRectangle(g_, brush.p, Px(item.x), Px(item.y), Px(item.w), Px(item.h));
        } else {
          pen.p = Pen(item.colour, item.line, G::LineCapSquare, G::LineJoinMiter);
          api_.GdipDrawRectangle(g_, pen.p, Px(item.x), Px(item.y), Px(item.w), Px(item.h));
        }
        break;
      case VESK_PLOT_POLYLINE: {
        pen.p = Pen(item.colour, item.line, G::LineCapRound, G::LineJoinRound);
        const std::vector<G::PointF> p = Points(item);
        api_.GdipDrawLines(g_, pen.p, p.data(), static_cast<INT>(p.size()));
        break;
      }
      case VESK_PLOT_POLYGON: {
        brush.p = Brush(item.colour);
        const std::vector<G::PointF> p = Points(item);
        api_.GdipFillPolygon(g_, brush.p, p.data(), static_cast<INT>(p.size()), G::FillModeWinding);
        break;
      }
      case VESK_PLOT_LINES: {
        pen.p = Pen(item.colour, item.line, G::LineCapFlat, G::LineJoinMiter);
        const std::vector<G::PointF> p = Points(item);
        for (std::size_t k = 0; k + 1 < p.size(); k += 2) {
          api_.GdipDrawLine(g_, pen.p, p[k].X, p[k].Y, p[k + 1].X, p[k + 1].Y);
        }
        break;
      }
      case VESK_PLOT_MARKS: Marks(item); break;
      case VESK_PLOT_ELLIPSE:
        pen.p = Pen(item.colour, item.line, G::LineCapFlat, G::LineJoinRound);
        api_.GdipTranslateWorldTransform(g_, Px(item.x), Px(item.y), G::MatrixOrderPrepend);
        api_.GdipRotateWorldTransform(g_, static_cast<float>(item.style), G::MatrixOrderPrepend);
        api_.GdipDrawEllipse(g_, pen.p, -Px(item.w), -Px(item.h), 2 * Px(item.w), 2 * Px(item.h));
        api_.GdipResetWorldTransform(g_);
        break;
      case VESK_PLOT_TEXT: Text(item); break;
      case VESK_PLOT_CLIP:
        if (item.w > 0 && item.h > 0) {
          api_.GdipSetClipRect(g_, Px(item.x), Px(item.y), Px(item.w), Px(item.h),
                               G::CombineModeReplace);
        } else {
          api_.GdipResetClip(g_);
        }
        break;
      default: break;
    }
  }

  void Marks(const VeskPlotItem& item) {
    const bool filled = item.line == 0 && item.style != VESK_PLOT_CROSS;
    G::GpSolidFill* brush = filled ? Brush(item.colour) : nullptr;
    G::GpPen* pen =
        filled ? nullptr : Pen(item.colour, item.line, G::LineCapFlat, G::LineJoinMiter);
    const float r = Px(item.w);
    const std::vector<VeskPlotPoint> corners = ShapeCorners(item.style, item.w);
    std::vector<G::PointF> shape(corners.size());
    for (std::uint32_t k = 0; k < item.count; ++k) {
      const VeskPlotPoint& c = list_.points[item.first + k];
      const float x = Px(c.x), y = Px(c.y);
      if (item.style == VESK_PLOT_CIRCLE) {
        if (filled) {
          api_.GdipFillEllipse(g_, brush, x - r, y - r, 2 * r, 2 * r);
        } else {
          api_.GdipDrawEllipse(g_, pen, x - r, y - r, 2 * r, 2 * r);
        }
        continue;
      }
      for (std::size_t e = 0; e < corners.size(); ++e) {
        shape[e] = G::PointF(Px(c.x + corners[e].x), Px(c.y + corners[e].y));
      }
      if (item.style == VESK_PLOT_CROSS) {
        for (std::size_t e = 0; e + 1 < shape.size(); e += 2) {
          api_.GdipDrawLine(g_, pen, shape[e].X, shape[e].Y, shape[e + 1].X, shape[e + 1].Y);
        }
      } else if (filled) {
        api_.GdipFillPolygon(g_, brush, shape.data(), static_cast<INT>(shape.size()),
                             G::FillModeWinding);
      } else {
        api_.GdipDrawPolygon(g_, pen, shape.data(), static_cast<INT>(shape.size()));
      }
    }
    if (brush != nullptr) api_.GdipDeleteBrush(brush);
    if (pen != nullptr) api_.GdipDeletePen(pen);
  }

  void Text(const VeskPlotItem& item) {
    float ascent = 0.0f;
    G::GpFont* font = fonts_.Get(item.style, Px(item.h), &ascent);
    if (font == nullptr) return;
    const std::wstring text = Wide(list_.text + item.first, item.count);
    // From where the layout's measure puts the start, with the baseline
    // on the anchor.
    const float start = -Px(item.w) * static_cast<float>(item.style & VESK_PLOT_ANCHOR_MASK) / 2.0f;
    api_.GdipTranslateWorldTransform(g_, Px(item.x), Px(item.y), G::MatrixOrderPrepend);
    if (item.style & VESK_PLOT_TEXT_UPWARDS) {
      api_.GdipRotateWorldTransform(g_, -90.0f, G::MatrixOrderPrepend);
    }
    G::GpSolidFill* brush = Brush(item.colour);
    const G::RectF at(start, -ascent, 0.0f, 0.0f);
    api_.GdipDrawString(g_, text.c_str(), static_cast<INT>(text.size()), font, &at, format_, brush);
    api_.GdipDeleteBrush(brush);
    api_.GdipResetWorldTransform(g_);
  }

  Api& api_;
  G::GpGraphics* g_;
  const VeskPlotList& list_;
  Fonts fonts_;
  G::GpStringFormat* format_ = nullptr;
};

// {557CF406-1A04-11D3-9A73-0000F81EF32E}, GDI+'s PNG encoder.
constexpr CLSID kPngEncoder = {
    0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

}  // namespace

void GdiplusStart() { Load(); }

bool GdiplusPng(const VeskPlotList& list, std::string& png, std::string& error) {
  if (const char* problem = vesk_plot_list_problem(&list)) {
    error = problem;
    return false;
  }
  Api& api = Load();
  if (!api.error.empty()) {
    error = api.error;
    return false;
  }
  G::GpBitmap* bitmap = nullptr;
  if (api.GdipCreateBitmapFromScan0(list.width, list.height, 0, PixelFormat32bppARGB, nullptr,
                                    &bitmap) != G::Ok) {
    error = "out of memory for the image";
    return false;
  }
  G::GpGraphics* graphics = nullptr;
  bool ok = api.GdipGetImageGraphicsContext(bitmap, &graphics) == G::Ok;
  if (ok) {
    api.GdipGraphicsClear(graphics, 0xFFFFFFFFu);
    Painter(api, graphics, list).Draw();
    api.GdipDeleteGraphics(graphics);
  }
  IStream* stream = nullptr;
  ok = ok && api.createStream(nullptr, TRUE, &stream) == S_OK;
  ok = ok && api.GdipSaveImageToStream(bitmap, stream, &kPngEncoder, nullptr) == G::Ok;
  HGLOBAL memory = nullptr;
  ok = ok && api.hglobalOf(stream, &memory) == S_OK;
  if (ok) {
    // The stream's size, not the block's (which may be larger).
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const void* bytes = GlobalLock(memory);
    ok = bytes != nullptr;
    if (ok) {
      png.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(memory);
    }
  }
  if (stream != nullptr) stream->Release();
  api.GdipDisposeImage(bitmap);
  if (!ok) error = "GDI+ could not draw or encode the PNG";
  return ok;
}

bool GdiplusDecode(const std::string& png, int& width, int& height,
                   std::vector<std::uint32_t>& pixels, std::string& error) {
  Api& api = Load();
  if (!api.error.empty()) {
    error = api.error;
    return false;
  }
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, png.size());
  if (memory == nullptr) {
    error = "out of memory";
    return false;
  }
  void* bytes = GlobalLock(memory);
  std::copy(png.begin(), png.end(), static_cast<char*>(bytes));
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  G::GpBitmap* bitmap = nullptr;
  bool ok = api.createStream(memory, TRUE, &stream) == S_OK &&
            api.GdipCreateBitmapFromStream(stream, &bitmap) == G::Ok;
  UINT w = 0, h = 0;
  ok = ok && api.GdipGetImageWidth(bitmap, &w) == G::Ok &&
       api.GdipGetImageHeight(bitmap, &h) == G::Ok;
  if (ok) {
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
    const G::GpRect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
    G::BitmapData rows{};
    ok = api.GdipBitmapLockBits(bitmap, &all, G::ImageLockModeRead, PixelFormat32bppARGB, &rows) ==
         G::Ok;
    if (ok) {
      for (UINT y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(rows.Scan0) +
                                                   static_cast<std::ptrdiff_t>(y) * rows.Stride);
        std::copy(row, row + w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
      }
      api.GdipBitmapUnlockBits(bitmap, &rows);
    }
  }
  if (bitmap != nullptr) api.GdipDisposeImage(bitmap);
  if (stream != nullptr) {
    stream->Release();  // frees the memory too
  } else {
    GlobalFree(memory);
  }
  if (!ok) error = "GDI+ could not decode the PNG";
  return ok;
}

}  // namespace vesk::plot
