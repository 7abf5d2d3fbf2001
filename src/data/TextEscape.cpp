#include "data/TextEscape.h"

#include <cstdint>
#include <cstdio>

namespace traxelo {
namespace {

// One piece of the text: a well-formed UTF-8 sequence (`Valid`) with its code point, or a
// single byte that starts none.
struct Piece {
  bool Valid;
  std::uint32_t CodePoint;
  std::size_t Length;
};

Piece NextPiece(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {true, c, 1};
  // Length and smallest code point of a well-formed sequence starting with this lead byte.
  std::size_t len = 0;
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1Fu, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0Fu, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07u, min = 0x10000;
  }
  bool ok = len != 0 && i + len <= s.size();
  for (std::size_t k = 1; ok && k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    ok = (cc & 0xC0) == 0x80;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  if (!ok) return {false, c, 1};
  return {true, cp, len};
}

// C0, DEL and C1: what a terminal may act on instead of showing.
bool IsControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string Hex(const char* format, std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Piece p = NextPiece(text, i);
    if (!p.Valid) {
      out += Hex("\\x%02x", p.CodePoint);
    } else if (p.CodePoint == '\\') {
      out += "\\\\";
    } else if (!IsControl(p.CodePoint)) {
      out.append(text.substr(i, p.Length));
    } else {
      switch (p.CodePoint) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\v':
          out += "\\v";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        case 0x1B:
          out += "\\e";
          break;
        default:
          // C1 code points are written as such, so an escaped name reads the same in any locale.
          out += Hex(p.CodePoint < 0x80 ? "\\x%02x" : "\\u%04x", p.CodePoint);
      }
    }
    i += p.Length;
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const Piece p = NextPiece(text, i);
    if (!p.Valid) {
      out += "\\ufffd";
    } else {
      switch (p.CodePoint) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          // JSON requires C0 escaped; DEL and C1 are escaped too, for whoever prints the text.
          if (IsControl(p.CodePoint))
            out += Hex("\\u%04x", p.CodePoint);
          else
            out.append(text.substr(i, p.Length));
      }
    }
    i += p.Length;
  }
  out += '"';
  return out;
}

}  // namespace traxelo
