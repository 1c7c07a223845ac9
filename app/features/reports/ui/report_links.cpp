/*
 * Keeps one shared maker per kind of screen, returned by reference so the same call sets and reads
 * it; each starts empty, and calling an empty std::function throws std::bad_function_call.
 */
#include "app/features/reports/ui/report_links.h"

namespace app {

ReportWorkScreenMaker& reportFlatScreenMaker() {
  static ReportWorkScreenMaker hook;
  return hook;
}

ReportWorkScreenMaker& reportJobScreenMaker() {
  static ReportWorkScreenMaker hook;
  return hook;
}

ReportWorkScreenMaker& reportTaskScreenMaker() {
  static ReportWorkScreenMaker hook;
  return hook;
}

ReportFlatLinenScreenMaker& reportFlatLinenScreenMaker() {
  static ReportFlatLinenScreenMaker hook;
  return hook;
}

ReportAssistantScreenMaker& reportAssistantScreenMaker() {
  static ReportAssistantScreenMaker hook;
  return hook;
}

}  // namespace app
