#pragma once
// The plain text of an uploaded document, for a guide and the assistant's search: a PDF through
// poppler, a Word or Excel file from the XML inside its zip. Throws UnreadableDocument for a file
// that is damaged, locked or of another kind.
#include <map>
#include <stdexcept>
#include <string>

namespace gw::functions {

struct UnreadableDocument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Text of at most maxChars bytes (cut at a character boundary); empty when the file holds no text.
std::string documentText(const std::string& mime, const std::string& bytes, size_t maxChars = 200000);

// The members of a zip archive whose names pass `wanted`, inflated; throws UnreadableDocument for
// a broken archive, an unknown compression or members that unpack past the size limit.
std::map<std::string, std::string> unzipMembers(const std::string& zip, bool (*wanted)(const std::string&),
                                                size_t maxTotal = 64u << 20);

}  // namespace gw::functions
