#pragma once

namespace pobi {

// Before it renders a window (a fade's opacity effect, a grab), Qt sends the resize and move events that
// hidden widgets still owe, with each receiver's updates turned off for the event's length, and turns
// them back on for that widget alone. A child made or reparented inside such an event takes its
// parent's updates as they stand, off, and keeps them off for good: laid out, tappable, never drawn.
// Once installed (it stays for the application's life), an app-wide watcher turns those children's
// updates back on when the event is over. Safe to call any number of times.
void keepUpdatesFlowing();

} // namespace pobi
