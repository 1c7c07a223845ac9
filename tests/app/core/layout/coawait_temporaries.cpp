// Fails when a co_await operand builds a braced temporary or a lambda that captures by value.
//
// g++ 12 copies such a temporary bitwise into the coroutine frame and destroys both copies: the
// captured QPointer, shared_ptr or QString is released twice and the heap is corrupted later, far
// from the cause (signing out crashed the app that way). Name the value on a line of its own and
// await the call with that name. Awaiter structs that hold only raw pointers (named ...Awaiter) and
// lambdas capturing by reference only are fine.
//
//   coawait_temporaries <folder>...   prints each place and exits 1 when there is any
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Comments and the insides of string and character literals become spaces; lines stay where they are.
std::string withoutCommentsAndLiterals(const std::string& s) {
  std::string out = s;
  const size_t n = s.size();
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < n) {
    if (s.compare(i, 2, "//") == 0) {
      size_t j = s.find('\n', i);
      if (j == std::string::npos) j = n;
      blank(i, j);
      i = j;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t j = s.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      blank(i, j);
      i = j;
    } else if (s[i] == '"' || (s[i] == '\'' && i > 0 && !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
      const char quote = s[i];
      size_t j = i + 1;
      while (j < n && s[j] != quote) j += s[j] == '\\' ? 2 : 1;
      blank(i + 1, j);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The operand of the co_await that ends at `from`: up to the first ';' or ',' outside brackets, or the
// bracket that closes around it.
std::string operandAt(const std::string& s, size_t from) {
  int depth = 0;
  size_t j = from;
  for (; j < s.size(); ++j) {
    const char c = s[j];
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') {
      if (--depth < 0) break;
    } else if ((c == ';' || c == ',') && depth == 0) break;
  }
  return s.substr(from, j - from);
}

bool hasTemporary(const std::string& operand) {
  // A lambda whose captures are not all by reference.
  static const std::regex lambda(R"(\[([^\]\[]+)\]\s*(\(|\{|mutable|->))");
  for (auto it = std::sregex_iterator(operand.begin(), operand.end(), lambda); it != std::sregex_iterator(); ++it) {
    std::stringstream captures((*it)[1].str());
    std::string one;
    while (std::getline(captures, one, ',')) {
      one.erase(0, one.find_first_not_of(" \t\n"));
      if (!one.empty() && one[0] != '&' && one != "this") return true;
    }
  }
  // A braced list, unless it makes an awaiter; lambda bodies are code, not lists.
  std::string lists = operand;
  static const std::regex lambdaHead(R"(\[[^\]\[]*\]\s*(\([^()]*\))?\s*(mutable)?\s*(->[^{;]*)?\{)");
  std::smatch head;
  size_t from = 0;
  while (std::regex_search(lists.cbegin() + static_cast<std::ptrdiff_t>(from), lists.cend(), head, lambdaHead)) {
    const size_t open = from + static_cast<size_t>(head.position()) + static_cast<size_t>(head.length()) - 1;
    int depth = 0;
    size_t close = open;
    for (; close < lists.size(); ++close) {
      if (lists[close] == '{') ++depth;
      else if (lists[close] == '}' && --depth == 0) break;
    }
    const size_t start = from + static_cast<size_t>(head.position());
    for (size_t k = start; k <= close && k < lists.size(); ++k) lists[k] = ' ';
    from = std::min(close + 1, lists.size());
  }
  static const std::regex brace(R"(([A-Za-z_]\w*(<[^<>{};]*>)?)?\s*\{)");
  for (auto it = std::sregex_iterator(lists.begin(), lists.end(), brace); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1].matched ? (*it)[1].str() : std::string();
    const std::string base = name.substr(0, name.find('<'));
    if (base.size() < 7 || base.compare(base.size() - 7, 7, "Awaiter") != 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int found = 0;
  static const std::regex await(R"(\bco_await\b)");
  for (int a = 1; a < argc; ++a) {
    for (const auto& entry : fs::recursive_directory_iterator(argv[a])) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      if (p.string().find("/coawait_fixture/") != std::string::npos && std::string(argv[a]).find("coawait_fixture") == std::string::npos) continue;
      std::ifstream in(p);
      std::stringstream text;
      text << in.rdbuf();
      const std::string code = withoutCommentsAndLiterals(text.str());
      for (auto it = std::sregex_iterator(code.begin(), code.end(), await); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        const std::string operand = operandAt(code, at + it->length());
        if (!hasTemporary(operand)) continue;
        const auto line = 1 + std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        std::string shown = operand.substr(0, 100);
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        std::cout << p.string() << ":" << line << ": co_await" << shown << "\n";
        ++found;
      }
    }
  }
  if (found) {
    std::cout << found << " co_await operand(s) build a temporary that g++ 12 destroys twice: name it first\n";
    return 1;
  }
  std::cout << "no co_await operand builds a braced temporary or a capturing lambda\n";
  return 0;
}
