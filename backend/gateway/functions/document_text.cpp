/*
 * Turns the bytes of a PDF, Word or Excel file into plain text of limited length. documentText
 * picks a reader by MIME type and passes the result through tidy. The two Office readers first
 * pull the XML parts they need out of the zip with unzipMembers, then run scanXml over them with a
 * callback that keeps its state in captured locals; PDFs go to poppler instead. Input that cannot
 * be read ends in an UnreadableDocument exception rather than in partial text, and apart from a
 * one-time poppler setting no state is kept between calls.
 */
#include "backend/gateway/functions/document_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <zlib.h>

namespace gw::functions {

namespace {

const std::string kPdf = "application/pdf";
const std::string kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const std::string kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Reads a little-endian number of up to four bytes, starting from the highest byte: 50 4B read as
// two bytes gives 0x4B50. The bounds check here lets the zip code probe offsets taken from the
// file itself.
uint32_t le(const std::string& s, size_t at, int bytes) {
  if (at + bytes > s.size()) throw UnreadableDocument("zip: cut short");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Unpacks a whole member in one call into a buffer of exactly the size the directory declares, so
// the caller must have checked that size against its limit first.
std::string inflateRaw(const std::string& in, size_t expected) {
  std::string out(expected, '\0');
  z_stream zs{};
  // Negative window bits select raw deflate; zip members carry no zlib header or checksum trailer.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw UnreadableDocument("zip: inflate");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const size_t made = zs.total_out;
  inflateEnd(&zs);
  // Both tests are needed: the stream must reach its end, and must fill the buffer exactly, or the
  // tail would be left as zero bytes.
  if (rc != Z_STREAM_END || made != expected) throw UnreadableDocument("zip: bad member");
  return out;
}

// One XML event at a time: opening and closing tags by their local name (no prefix) and the
// decoded text between them.
struct XmlEvent {
  // name is set for open and close, attrs for open alone, body for text alone.
  enum Kind { open, close, text } kind;
  std::string name;
  std::string attrs;
  std::string body;
};

// U+20AC takes the three-byte branch and becomes E2 82 AC. Values from 0x110000 up are outside
// Unicode and add nothing.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Replaces the five named XML entities and numeric references; "&#x41;" gives "A". Unknown names
// and numbers that stoul rejects are copied as written, so no text is lost to them.
std::string decodeEntities(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i);
    // A semicolon more than ten characters away is taken as unrelated, and the '&' stays a plain
    // character.
    if (semi == std::string::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string name = s.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      try {
        appendUtf8(out, std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10));
      } catch (...) {
        out += s.substr(i, semi - i + 1);
      }
    } else {
      out += s.substr(i, semi - i + 1);
    }
    // Continues after the semicolon, so decoded output is not decoded again: "&amp;lt;" gives
    // "&lt;".
    i = semi;
  }
  return out;
}

// Walks the string once and calls on in document order. It does not check that tags nest or match;
// the callbacks rely on names alone. An unclosed tag, comment or CDATA section throws.
void scanXml(const std::string& xml, const std::function<void(const XmlEvent&)>& on) {
  size_t i = 0;
  while (i < xml.size()) {
    const size_t lt = xml.find('<', i);
    if (lt == std::string::npos) {
      on({XmlEvent::text, {}, {}, decodeEntities(xml.substr(i))});
      return;
    }
    if (lt > i) on({XmlEvent::text, {}, {}, decodeEntities(xml.substr(i, lt - i))});
    if (xml.compare(lt, 9, "<![CDATA[") == 0) {
      const size_t end = xml.find("]]>", lt);
      if (end == std::string::npos) throw UnreadableDocument("xml: open CDATA");
      // CDATA content is literal, so it skips decodeEntities.
      on({XmlEvent::text, {}, {}, xml.substr(lt + 9, end - lt - 9)});
      i = end + 3;
      continue;
    }
    if (xml.compare(lt, 4, "<!--") == 0) {
      const size_t end = xml.find("-->", lt);
      if (end == std::string::npos) throw UnreadableDocument("xml: open comment");
      i = end + 3;
      continue;
    }
    const size_t gt = xml.find('>', lt);
    if (gt == std::string::npos) throw UnreadableDocument("xml: open tag");
    i = gt + 1;
    if (xml[lt + 1] == '?' || xml[lt + 1] == '!') continue;
    const bool closing = xml[lt + 1] == '/';
    const bool selfClosing = xml[gt - 1] == '/';
    std::string inner = xml.substr(lt + (closing ? 2 : 1), gt - lt - (closing ? 2 : 1) - (selfClosing ? 1 : 0));
    const size_t space = inner.find_first_of(" \t\r\n");
    std::string name = inner.substr(0, space);
    // The leading whitespace stays in attrs because attr looks for a space before the name.
    const std::string attrs = space == std::string::npos ? std::string() : inner.substr(space);
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
    if (closing) {
      on({XmlEvent::close, name, {}, {}});
    } else {
      on({XmlEvent::open, name, attrs, {}});
      // A self-closing tag yields both events, so a callback that sets a flag on open always gets
      // the close that clears it.
      if (selfClosing) on({XmlEvent::close, name, {}, {}});
    }
  }
}

// The space in the key stops a search for "t" from matching inside a longer name such as "ft". An
// absent attribute and an empty one both give an empty string.
std::string attr(const std::string& attrs, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = attrs.find(key);
  if (at == std::string::npos) return {};
  const size_t end = attrs.find('"', at + key.size());
  return end == std::string::npos ? std::string() : attrs.substr(at + key.size(), end - at - key.size());
}

// Keeps just the text inside "t" elements, so the whitespace between tags is left out. Tabs and
// breaks are elements of their own, and the end of each paragraph adds a newline.
std::string wordText(const std::string& docx) {
  const auto members = unzipMembers(docx, [](const std::string& n) { return n == "word/document.xml"; });
  const auto doc = members.find("word/document.xml");
  if (doc == members.end()) throw UnreadableDocument("docx: no document");
  std::string out;
  bool inText = false;
  scanXml(doc->second, [&](const XmlEvent& e) {
    if (e.kind == XmlEvent::text) {
      if (inText) out += e.body;
    } else if (e.name == "t") {
      inText = e.kind == XmlEvent::open;
    } else if (e.kind == XmlEvent::open && e.name == "tab") {
      out += '\t';
    } else if (e.kind == XmlEvent::open && (e.name == "br" || e.name == "cr")) {
      out += '\n';
    } else if (e.kind == XmlEvent::close && e.name == "p") {
      out += '\n';
    }
  });
  return out;
}

// "xl/worksheets/sheet12.xml" gives 12; anything else is not a sheet.
int sheetNumber(const std::string& name) {
  const std::string head = "xl/worksheets/sheet";
  if (name.rfind(head, 0) != 0 || name.size() <= head.size() + 4 || name.substr(name.size() - 4) != ".xml") return -1;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - 4);
  // The six-digit cap keeps stoi within int range.
  if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
  return std::stoi(digits);
}

// Writes one line per row with tabs between cells, sheets in number order. Shared strings must be
// collected first, since cells refer to them by index.
std::string sheetText(const std::string& xlsx) {
  const auto members = unzipMembers(
      xlsx, [](const std::string& n) { return n == "xl/sharedStrings.xml" || sheetNumber(n) >= 0; });
  std::vector<std::string> shared;
  if (auto s = members.find("xl/sharedStrings.xml"); s != members.end()) {
    bool inText = false;
    scanXml(s->second, [&](const XmlEvent& e) {
      // Each "si" adds an entry even when it has no text, which keeps later indexes right. Its
      // several "t" runs are joined into one string.
      if (e.kind == XmlEvent::open && e.name == "si") shared.emplace_back();
      else if (e.name == "t") inText = e.kind == XmlEvent::open;
      else if (e.kind == XmlEvent::text && inText && !shared.empty()) shared.back() += e.body;
    });
  }
  std::vector<std::pair<int, const std::string*>> sheets;
  for (const auto& [name, xml] : members)
    if (sheetNumber(name) >= 0) sheets.emplace_back(sheetNumber(name), &xml);
  // The map orders names as text, with sheet10 before sheet2; sorting on the number puts 2 first.
  std::sort(sheets.begin(), sheets.end());
  if (sheets.empty()) throw UnreadableDocument("xlsx: no sheet");
  std::string out;
  for (const auto& [n, xml] : sheets) {
    std::vector<std::string> cells;
    std::string type, value;
    bool inValue = false;
    scanXml(*xml, [&](const XmlEvent& e) {
      if (e.kind == XmlEvent::text) {
        if (inValue) value += e.body;
        return;
      }
      const bool open = e.kind == XmlEvent::open;
      if (e.name == "row" && open) {
        cells.clear();
      } else if (e.name == "c" && open) {
        type = attr(e.attrs, "t");
        value.clear();
      } else if (e.name == "v" || e.name == "t") {
        // "v" holds stored values and "t" inline text. Formula text sits in neither, so it is not
        // collected.
        inValue = open;
      } else if (e.name == "c") {
        std::string cell = value;
        // Type "s" means value is an index: "2" takes the third shared string. An index that is
        // out of range or not a number leaves the cell empty.
        if (type == "s") {
          try {
            const size_t k = std::stoul(value);
            cell = k < shared.size() ? shared[k] : std::string();
          } catch (...) {
            cell.clear();
          }
        } else if (type == "b") {
          cell = value == "1" ? "TRUE" : "FALSE";
        }
        // Empty cells are dropped, so the position in a line is not the column number.
        if (!cell.empty()) cells.push_back(cell);
      } else if (e.name == "row") {
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
        if (!cells.empty()) out += '\n';
      }
    });
  }
  return out;
}

void quietPoppler(const std::string&, void*) {}

std::string pdfText(const std::string& bytes) {
  // The error function is global to poppler, so it is set once per process, even with several
  // threads calling.
  static std::once_flag quiet;
  std::call_once(quiet, [] { poppler::set_debug_error_function(quietPoppler, nullptr); });
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw UnreadableDocument("pdf: too large");
  // Poppler reads from this buffer without copying it, so bytes must outlive doc, as the caller's
  // string does here. The length parameter is an int, hence the size check above.
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc || doc->is_locked()) throw UnreadableDocument("pdf: cannot open");
  std::string out;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    // A page that cannot be created is skipped and the rest are still read.
    if (!page) continue;
    const poppler::byte_array utf8 = page->text().to_utf8();
    out.append(utf8.begin(), utf8.end());
    out += '\n';
  }
  return out;
}

// Trailing spaces of lines and runs of blank lines go; the text is cut at a character boundary.
std::string tidy(const std::string& text, size_t maxChars) {
  std::string out;
  size_t blank = 0;
  size_t start = 0;
  // "<=" lets a last line without a newline, or an empty text, pass through once.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // poppler ends each page with a form feed.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\f'))
      line.pop_back();
    if (line.find_first_not_of(" \t\f\v") == std::string::npos) line.clear();
    if (line.empty()) {
      ++blank;
    } else {
      // The separator is written before a line, not after it, so the text neither starts nor ends
      // with blank lines: "A", "", "", "B" gives "A\n\nB".
      if (!out.empty()) out += blank > 0 ? "\n\n" : "\n";
      blank = 0;
      out += line;
    }
    start = end + 1;
  }
  if (out.size() > maxChars) {
    // maxChars is applied to bytes. With "aéb" (61 C3 A9 62) and a limit of 2, byte 2 is a
    // continuation byte, so the cut moves back to 1 and leaves "a".
    size_t cut = maxChars;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

}  // namespace

// Returns the members that wanted accepts, unpacked, by name. It follows the central directory at
// the end of the file, and sizes come from there. wanted is a plain function pointer, so a lambda
// passed here cannot capture. If a name occurs twice, the later entry wins.
std::map<std::string, std::string> unzipMembers(const std::string& zip, bool (*wanted)(const std::string&),
                                                size_t maxTotal) {
  if (zip.size() < 22) throw UnreadableDocument("zip: too short");
  size_t eocd = std::string::npos;
  // The end record is 22 bytes plus a comment of at most 65535, so it cannot start any earlier
  // than this.
  const size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
  // Searches backwards; the decrement happens in the test, so a 100-byte file is probed from
  // offset 78 down to 0.
  for (size_t at = zip.size() - 22 + 1; at-- > lowest;) {
    if (le(zip, at, 4) == 0x06054b50) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) throw UnreadableDocument("zip: no directory");
  const uint32_t entries = le(zip, eocd + 10, 2);
  size_t at = le(zip, eocd + 16, 4);
  std::map<std::string, std::string> out;
  size_t total = 0;
  for (uint32_t n = 0; n < entries; ++n) {
    if (le(zip, at, 4) != 0x02014b50) throw UnreadableDocument("zip: bad directory");
    const uint32_t method = le(zip, at + 10, 2);
    const uint32_t packed = le(zip, at + 20, 4);
    const uint32_t size = le(zip, at + 24, 4);
    const uint32_t nameLen = le(zip, at + 28, 2);
    const uint32_t extraLen = le(zip, at + 30, 2);
    const uint32_t commentLen = le(zip, at + 32, 2);
    const uint32_t local = le(zip, at + 42, 4);
    if (at + 46 + nameLen > zip.size()) throw UnreadableDocument("zip: cut short");
    const std::string name = zip.substr(at + 46, nameLen);
    // Moves to the next directory entry before the filter, so skipped members still advance the
    // loop.
    at += 46 + nameLen + extraLen + commentLen;
    if (!wanted(name)) continue;
    // Counted from the declared size before unpacking, so the limit is enforced before any buffer
    // of that size is allocated.
    total += size;
    if (total > maxTotal) throw UnreadableDocument("zip: too large unpacked");
    if (le(zip, local, 4) != 0x04034b50) throw UnreadableDocument("zip: bad member header");
    // The local header repeats the name and has its own extra field, whose length can differ from
    // the directory's, so both lengths are read again. With the header at 0, a 17-byte name and no
    // extra field, data starts at 47.
    const size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    if (data + packed > zip.size()) throw UnreadableDocument("zip: cut short");
    const std::string raw = zip.substr(data, packed);
    if (method == 0) {
      if (packed != size) throw UnreadableDocument("zip: bad stored member");
      out[name] = raw;
    } else if (method == 8) {
      out[name] = inflateRaw(raw, size);
    } else {
      throw UnreadableDocument("zip: unknown compression");
    }
  }
  return out;
}

// The MIME type must match exactly; one with parameters or other capitals is refused.
std::string documentText(const std::string& mime, const std::string& bytes, size_t maxChars) {
  std::string text;
  if (mime == kPdf) text = pdfText(bytes);
  else if (mime == kDocx) text = wordText(bytes);
  else if (mime == kXlsx) text = sheetText(bytes);
  else throw UnreadableDocument("not a document");
  return tidy(text, maxChars);
}

}  // namespace gw::functions
