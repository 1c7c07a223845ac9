// Fails when a part of app/core leaves its layer. The services (auth, media, time, ...) draw nothing;
// the kit (app/core/ui) and the theme stand above them; the domain holds records, stores and rules; the
// shared widgets of its areas stand above it and the kit in app/core/widgets, the features above all.
// The faults:
//   - a file of app/core/domain includes app/core/ui, app/core/theme, app/core/widgets, a feature, the
//     root or a header of Qt Widgets, or declares `class QWidget;`;
//   - a file of app/core outside app/core/domain and app/core/widgets includes either of them;
//   - a file of app/core outside the kit, the theme and the shared widgets includes the kit or a header
//     of Qt Widgets;
//   - the areas of app/core/domain, or those of app/core/widgets, include each other in a loop;
//   - the folders of app/core include each other in a loop, but the services' known one (kKnownTie);
//   - a feature's source defines a member of a class that a header of app/core declares (and no file of
//     the features does), so the class's code is split across the layers.
//
//   core_layers <checkout> [<Qt Widgets include folder>]   prints each fault and exits 1 when there is any
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#ifndef POBI_QT_WIDGETS_DIR
#define POBI_QT_WIDGETS_DIR "/usr/include/x86_64-linux-gnu/qt6/QtWidgets"
#endif

namespace fs = std::filesystem;

namespace {

struct Include {
  std::string name;  // as written between the quotes or brackets
  int line = 0;
};

std::vector<fs::path> sourcesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".inc")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Include> includesOf(const std::vector<std::string>& lines) {
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<Include> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_search(lines[i], m, include)) out.push_back({m[1].str(), int(i + 1)});
  }
  return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The names a Qt Widgets header is included by: each file of the module's folder, also as QtWidgets/<name>.
std::set<std::string> widgetHeaders(const fs::path& folder) {
  std::set<std::string> names{"QtWidgets"};
  if (fs::is_directory(folder))
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

// The first-level folder under `base` that holds `rel`, or empty.
std::string areaOf(const std::string& rel, const std::string& base) {
  if (!startsWith(rel, base)) return {};
  const std::string rest = rel.substr(base.size());
  const size_t slash = rest.find('/');
  return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

// Strongly connected components (Tarjan), each sorted, in the order of their smallest area.
std::vector<std::vector<std::string>> loopsOf(const std::map<std::string, std::set<std::string>>& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    const auto edges = graph.find(v);
    if (edges != graph.end())
      for (const std::string& w : edges->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    if (low[v] != index[v]) return;
    std::vector<std::string> part;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      part.push_back(w);
    } while (w != v);
    if (part.size() > 1) {
      std::sort(part.begin(), part.end());
      out.push_back(part);
    }
  };
  for (const auto& [v, edges] : graph)
    if (!index.count(v)) visit(v);
  std::sort(out.begin(), out.end());
  return out;
}

// The services that still include each other: auth is the hub (the signed-in member, her session and
// her organisations), and the lower services read it back (a crash report names the member, the
// viewer's clock takes her zone, the live feed and the push taps follow her session). A loop that
// reaches any folder outside this list, or the kit, the theme, the domain or the widgets, is a fault.
const std::set<std::string> kKnownTie{"auth", "data",   "legal",    "live", "media",   "net",  "onboarding", "orgs",
                                      "perf", "places", "platform", "push", "support", "time", "util"};

using Graph = std::map<std::string, std::set<std::string>>;
using Witness = std::map<std::pair<std::string, std::string>, std::string>;

// Prints each loop of `graph` (its arrows with the first include met) under `what`; returns how many.
int reportLoops(const std::string& what, const Graph& graph, const Witness& witness,
                const std::set<std::string>& tolerated = {}) {
  int found = 0;
  for (const std::vector<std::string>& loop : loopsOf(graph)) {
    const bool known = std::all_of(loop.begin(), loop.end(), [&](const std::string& a) { return tolerated.count(a); });
    std::cout << what << " ";
    for (size_t i = 0; i < loop.size(); ++i) std::cout << (i ? ", " : "") << loop[i];
    if (known) {
      std::cout << " stand in the services' known tie\n";
      continue;
    }
    std::cout << " include each other in a loop:\n";
    const std::set<std::string> members(loop.begin(), loop.end());
    for (const std::string& from : loop)
      for (const std::string& to : graph.at(from))
        if (members.count(to)) std::cout << "  " << from << " -> " << to << ": " << witness.at({from, to}) << "\n";
    ++found;
  }
  return found;
}

// The classes and structs a file defines (forward declarations and enums left out).
std::set<std::string> classesDefinedIn(const std::vector<std::string>& lines) {
  static const std::regex declared(
      R"(^\s*(?:template\s*<.*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\b\s*)?(?:[:{].*)?$)");
  std::set<std::string> out;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, declared)) out.insert(m[1].str());
  }
  return out;
}

struct MemberDefinition {
  std::string owner;
  std::string member;
  int line = 0;
};

// `Owner::member(` or `Owner::Owner(` starting at namespace scope (a line that is not indented).
std::vector<MemberDefinition> memberDefinitionsIn(const std::vector<std::string>& lines) {
  static const std::regex qualified(R"((?:^|[\s*&>:])([A-Za-z_]\w*)::(~?[A-Za-z_]\w*|operator\s*[^\s\w(]+)\s*$)");
  std::vector<MemberDefinition> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#' || line[0] == '/' || line[0] == '}')
      continue;
    const size_t paren = line.find('(');
    if (paren == std::string::npos) continue;
    const std::string head = line.substr(0, paren);
    if (head.find('=') != std::string::npos || startsWith(head, "namespace") || startsWith(head, "using"))
      continue;
    std::smatch m;
    if (std::regex_search(head, m, qualified)) out.push_back({m[1].str(), m[2].str(), int(i + 1)});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: core_layers <checkout> [<Qt Widgets include folder>]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const std::set<std::string> widgets = widgetHeaders(argc == 3 ? fs::path(argv[2]) : fs::path(POBI_QT_WIDGETS_DIR));
  const std::string coreBase = "app/core/";
  const std::string domainBase = "app/core/domain/";
  const std::string widgetsBase = "app/core/widgets/";
  const std::vector<std::string> aboveDomain{"app/core/ui/", "app/core/theme/", widgetsBase, "app/features/",
                                             "app/root/"};
  static const std::regex declaresWidget(R"(^\s*class\s+QWidget\s*;)");
  int faults = 0;

  // One include per arrow: the first met, files and lines in order.
  Graph domainGraph, widgetGraph, folderGraph;
  Witness domainWitness, widgetWitness, folderWitness;
  const auto arrow = [](Graph& graph, Witness& witness, const std::string& from, const std::string& to,
                        const std::string& at) {
    if (from.empty() || to.empty() || from == to) return;
    graph[from].insert(to);
    graph[to];
    witness.emplace(std::make_pair(from, to), at);
  };
  std::map<std::string, std::string> coreClasses;  // name -> the first header of app/core defining it
  for (const fs::path& file : sourcesUnder(root / "app" / "core")) {
    const std::string rel = fs::relative(file, root).generic_string();
    const std::vector<std::string> lines = linesOf(file);
    const std::string folder = areaOf(rel, coreBase);
    const bool inDomain = folder == "domain";
    const bool inWidgets = folder == "widgets";
    const bool draws = inWidgets || folder == "ui" || folder == "theme";
    const std::string area = areaOf(rel, domainBase);
    const std::string widgetArea = areaOf(rel, widgetsBase);
    if (!folder.empty()) folderGraph[folder];
    if (!area.empty()) domainGraph[area];
    if (!widgetArea.empty()) widgetGraph[widgetArea];
    for (const Include& inc : includesOf(lines)) {
      const std::string where = rel + ":" + std::to_string(inc.line);
      const std::string at = where + ": ";
      const bool widgetHeader = widgets.count(inc.name) || startsWith(inc.name, "QtWidgets/");
      arrow(folderGraph, folderWitness, folder, areaOf(inc.name, coreBase), where);
      arrow(widgetGraph, widgetWitness, widgetArea, areaOf(inc.name, widgetsBase), where);
      if (inDomain) {
        for (const std::string& prefix : aboveDomain)
          if (startsWith(inc.name, prefix)) {
            std::cout << at << "the domain includes " << inc.name << ", which stands above it\n";
            ++faults;
          }
        if (widgetHeader) {
          std::cout << at << "the domain includes the Qt Widgets header " << inc.name << "\n";
          ++faults;
        }
        arrow(domainGraph, domainWitness, area, areaOf(inc.name, domainBase), where);
        continue;
      }
      if (!inWidgets && (startsWith(inc.name, domainBase) || startsWith(inc.name, widgetsBase))) {
        std::cout << at << "app/core outside the domain and the shared widgets includes " << inc.name << "\n";
        ++faults;
      }
      if (!draws && (startsWith(inc.name, "app/core/ui/") || widgetHeader)) {
        std::cout << at << "app/core below the kit draws: it includes " << inc.name << "\n";
        ++faults;
      }
    }
    if (inDomain)
      for (size_t i = 0; i < lines.size(); ++i)
        if (std::regex_search(lines[i], declaresWidget)) {
          std::cout << rel << ":" << i + 1 << ": the domain declares class QWidget\n";
          ++faults;
        }
    if (file.extension() == ".h")
      for (const std::string& name : classesDefinedIn(lines)) coreClasses.emplace(name, rel);
  }

  faults += reportLoops("app/core/domain: the areas", domainGraph, domainWitness);
  faults += reportLoops("app/core/widgets: the areas", widgetGraph, widgetWitness);
  faults += reportLoops("app/core: the folders", folderGraph, folderWitness, kKnownTie);

  const std::vector<fs::path> featureFiles = sourcesUnder(root / "app" / "features");
  std::set<std::string> featureClasses;
  for (const fs::path& file : featureFiles)
    if (file.extension() == ".h")
      for (const std::string& name : classesDefinedIn(linesOf(file))) featureClasses.insert(name);
  for (const fs::path& file : featureFiles) {
    if (file.extension() != ".cpp") continue;
    const std::vector<std::string> lines = linesOf(file);
    const std::set<std::string> local = classesDefinedIn(lines);
    for (const MemberDefinition& d : memberDefinitionsIn(lines)) {
      const auto core = coreClasses.find(d.owner);
      if (core == coreClasses.end() || featureClasses.count(d.owner) || local.count(d.owner)) continue;
      std::cout << fs::relative(file, root).generic_string() << ":" << d.line << ": defines " << d.owner
                << "::" << d.member << ", a member of a class declared in " << core->second << "\n";
      ++faults;
    }
  }

  if (faults) {
    std::cout << faults << " against the layers of app/core (widgets go to app/core/widgets/<area>/, "
              << "generic ones to the kit, a back arrow becomes a hook or a table announced through "
              << "app::written, a class's members stay beside its header)\n";
    return 1;
  }
  std::cout << "app/core stands in its layers: " << domainGraph.size() << " domain areas and " << widgetGraph.size()
            << " widget areas without a loop, the kit and the widgets in no loop of its folders\n";
  return 0;
}
