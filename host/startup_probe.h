#pragma once
// Start-up timings for the start-up bench, on when POBI_STARTUP_PROBE names the widget (by
// objectName) whose page counts as settled. Prints one line on standard output and quits:
//   startup-probe first-frame=<ms> settled=<ms> cpu=<ms> peak-rss=<KiB> shown=<ms> rss=<KiB> before=<ms>
// `shown` is when the named widget first paints and `before` the end of the frame before that one
// (the splash's last, on the sign-in page); `rss` is the memory in use once settled.
// Times are on the system's monotonic clock, so the bench can set them against its launch time.
// A frame ends when the window's paint has been handled; the page is settled once the named widget
// is visible and nothing has painted for half a second, at the end of the last paint.
class QWidget;

namespace host {

// Installs the probe when POBI_STARTUP_PROBE is set; otherwise does nothing.
void installStartupProbe(QWidget* window);

}  // namespace host
