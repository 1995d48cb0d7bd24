// Lines, fields and numbers of the text formats. See text_lines.h.

#include "formats/text_lines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::formats {

LineCursor::LineCursor(std::string_view data) : data_(data) {
  if (data_.starts_with("\xEF\xBB\xBF")) data_.remove_prefix(3);
}

bool LineCursor::Next(TextLine& line) {
  if (at_ >= data_.size()) return false;
  // The next LF, found once for all the lone CRs before it (a file of lone
  // CRs would otherwise be searched to its end for every line).
  if (nextLf_ == std::string_view::npos || nextLf_ < at_) {
    nextLf_ = data_.find('\n', at_);
    if (nextLf_ == std::string_view::npos) nextLf_ = data_.size();
  }
  // A CR before the LF: the end of a CR LF pair, or a lone CR that ends a
  // line of its own.
  const std::string_view rest = data_.substr(at_, nextLf_ - at_);
  const std::size_t cr = rest.find('\r');
  if (cr != std::string_view::npos && cr + 1 < rest.size()) {
    line = {number_++, rest.substr(0, cr)};
    at_ += cr + 1;
    return true;
  }
  line = {number_++, cr != std::string_view::npos ? rest.substr(0, cr) : rest};
  at_ = nextLf_ + 1;
  return true;
}

std::string_view WithoutEndOfFileMark(std::string_view data) {
  const std::size_t mark = data.find('\x1A');
  if (mark == std::string_view::npos) return data;
  const std::string_view rest = data.substr(mark);
  if (rest.find_first_not_of("\x1A \t\r\n\v\f") != std::string_view::npos) return data;
  return data.substr(0, mark);
}

std::vector<TextLine> SplitLines(std::string_view data) {
  std::vector<TextLine> lines;
  LineCursor cursor(data);
  for (TextLine line; cursor.Next(line);) lines.push_back(line);
  return lines;
}

std::optional<TextLine> FirstNonBlankLine(std::string_view data) {
  LineCursor cursor(data);
  for (TextLine line; cursor.Next(line);) {
    if (!IsBlank(line.text)) return line;
  }
  return std::nullopt;
}

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

std::optional<double> ParseNumber(std::string_view text) {
  // Phase 1: the grammar, which from_chars alone would widen (inf, nan).
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponent) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // Phase 2: the conversion. from_chars takes no "+".
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0.0;
  const auto r = std::from_chars(first, text.data() + text.size(), value);
  if (r.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`
// (RFC 3629: no overlong form, no surrogate, at most U+10FFFF) and its code
// point; 0 when the first byte starts none.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t n = b(0) < 0x80 ? 1 : b(0) >= 0xC2 && b(0) <= 0xDF ? 2
                      : b(0) >= 0xE0 && b(0) <= 0xEF                  ? 3
                      : b(0) >= 0xF0 && b(0) <= 0xF4                  ? 4
                                                                      : 0;
  if (n == 0 || n > text.size()) return 0;
  code = n == 1 ? b(0) : b(0) & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (b(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Characters that a terminal shows as nothing, or as a break or a change of
// direction: the C1 controls, zero-width and direction marks, line and
// paragraph separators, the byte-order mark, U+FFFE and U+FFFF.
bool Invisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF ||
         c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

std::string Quoted(std::string_view text, std::size_t maxShown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  const auto escape = [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  text = text.substr(0, maxShown);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    char32_t code = 0;
    const std::size_t n = Utf8Sequence(text.substr(i), code);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else if (n > 1 && !Invisible(code)) {
      out += text.substr(i, n);
    } else {
      for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) escape(text[i + k]);
    }
    i += std::max<std::size_t>(n, 1);
  }
  return out + "\"";
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

void MultiWordLineFinder::Feed(std::string_view piece) {
  std::size_t i = 0;
  while (!ended_ && found_ == 0 && i < piece.size()) {
    i = SkipOneWordLines(piece, i);
    // Byte by byte for the next 16 bytes at most, up to where the quick
    // way may take over again.
    for (const std::size_t end = std::min(piece.size(), i + 16); i < end; ++i) {
      if (Step(piece[i])) return;
    }
  }
}

bool MultiWordLineFinder::Step(char c) {
  const bool lf = c == '\n';
  if (lf && afterCr_) {  // the LF of a CR LF pair: the line ended at the CR
    afterCr_ = false;
    return false;
  }
  afterCr_ = c == '\r';
  if (lf || c == '\r') {
    ++line_;
    words_ = 0;
    inWord_ = false;
  } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
    inWord_ = false;
  } else if (c == '\x1A') {
    ended_ = true;
    return true;
  } else if (!inWord_) {
    inWord_ = true;
    if (++words_ == 2) {
      found_ = line_;
      return true;
    }
  }
  return false;
}

// The quick way, 16 bytes at a time, for as long as a block holds no white
// space but line breaks (a CR only right before an LF, as in CR LF), no
// Ctrl-Z, and the line it goes on with cannot gain a second word there (it
// is not after a word and a space). Each line in such a block then holds
// one word at most, so only the count of lines and where the last one
// stands change: what Step would find, byte by byte, in a file of one
// number a line.
std::size_t MultiWordLineFinder::SkipOneWordLines([[maybe_unused]] std::string_view piece,
                                                  std::size_t i) {
#if defined(__SSE2__)
  const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
  const __m128i blanks[] = {_mm_set1_epi8(' '), _mm_set1_epi8('\t'), _mm_set1_epi8('\v'),
                            _mm_set1_epi8('\f'), _mm_set1_epi8('\x1A')};
  for (; i + 16 <= piece.size(); i += 16) {
    if (afterCr_ || (words_ == 1 && !inWord_)) break;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + i));
    __m128i blank = _mm_setzero_si128();
    for (const __m128i b : blanks) blank = _mm_or_si128(blank, _mm_cmpeq_epi8(v, b));
    const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
    const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
    if (_mm_movemask_epi8(blank) != 0 || (cr & ~(lf >> 1)) != 0) break;
    if (lf == 0) {  // the line goes on: a word, or the one it is in
      words_ = 1;
      inWord_ = true;
      continue;
    }
    line_ += std::popcount(lf);
    const int last = std::bit_width(lf) - 1;  // the last LF; the block ends with no CR
    inWord_ = last < 15;
    words_ = inWord_ ? 1 : 0;
  }
#endif
  return i;
}

std::size_t CountLineFeeds(std::string_view data) {
  return static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'));
}

}  // namespace vesk::formats
