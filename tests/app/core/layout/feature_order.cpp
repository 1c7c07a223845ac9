// Fails when a feature includes a feature that does not stand below it. The order, bottom first, is
// the numbered list in app/features/README.md; every folder under app/features/ stands in it.
//
//   feature_order <checkout>   prints each such include and exits 1 when there is any
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Reads the order from the README, compares it with the folders in both directions, then holds the
// includes of the sources to it. Exit code 2 means a wrong call, 1 a missing README or a fault, 0
// neither.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: feature_order <checkout>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path features = root / "app" / "features";
  std::ifstream readme(features / "README.md");
  if (!readme) {
    std::cerr << "app/features/README.md: missing; it holds the order of the features\n";
    return 1;
  }
  std::map<std::string, int> rank;
  const std::regex listed(R"(^\s*(\d+)\.\s+`([a-z0-9_]+)`)");
  std::string line;
  int faults = 0;
  for (int n = 1; std::getline(readme, line); ++n) {
    std::smatch m;
    if (!std::regex_search(line, m, listed)) continue;
    // The rank is the place among the entries accepted so far, not the number printed in the list:
    // the first gets 0, the second 1. A repeated name keeps its first rank and uses up none.
    if (!rank.emplace(m[2].str(), int(rank.size())).second) {
      std::cout << "app/features/README.md:" << n << ": `" << m[2].str() << "` stands in the order twice\n";
      ++faults;
    }
  }
  std::set<std::string> folders;
  for (const fs::directory_entry& e : fs::directory_iterator(features))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  for (const std::string& f : folders)
    if (!rank.count(f)) {
      std::cout << "app/features/" << f << ": not in the order of app/features/README.md\n";
      ++faults;
    }
  for (const auto& [name, r] : rank)
    if (!folders.count(name)) {
      std::cout << "app/features/README.md: `" << name << "` has no folder\n";
      ++faults;
    }

  // The slash after the name is required, so an include of a file straight under app/features/ is
  // not matched.
  const std::regex include(R"(^\s*#\s*include\s*["<]app/features/([^/">]+)/)");
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(features)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".inc")) files.push_back(e.path());
  }
  // The directory iterator promises no order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const fs::path rel = fs::relative(file, root);
    // The first part of the path below app/features: `low` for app/features/low/ui/a.cpp.
    const std::string from = fs::relative(file, features).begin()->string();
    std::ifstream in(file);
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1].str();
      if (to == from) continue;
      const auto a = rank.find(from);
      const auto b = rank.find(to);
      // With low at 0 and high at 1, high may include low (0 < 1), while low including high is
      // reported (1 < 0 fails). A name without a rank on either side is reported as well.
      if (a != rank.end() && b != rank.end() && b->second < a->second) continue;
      std::cout << rel.generic_string() << ":" << n << ": " << from << " includes " << to
                << ", which does not stand below it\n";
      ++faults;
    }
  }
  if (faults) {
    std::cout << faults << " against the order of the features (open a higher feature's screen through a hook "
              << "the lower one defines and app/root fills, or move the shared piece down)\n";
    return 1;
  }
  std::cout << "the features include only features below them (" << rank.size() << " in order)\n";
  return 0;
}
