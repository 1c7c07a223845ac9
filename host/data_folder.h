#pragma once
// Where the program keeps what it stores on this machine. scripts/run points POBI_DATA_DIR into the
// checkout, so two checkouts (or a checkout and an installed Pobi) never share a session.
#include <QString>

namespace host {

inline constexpr const char* kDataDirVariable = "POBI_DATA_DIR";

// Keeps everything the app stores under `dir`: the preferences store (with the session), the
// window's frame, and the cache, support, scratch and documents folders, and the files it saves
// for the member ("Downloads"), so a checkout's exports never mix with another's. Does nothing for
// an empty `dir`; call before the app starts.
void keepDataIn(const QString& dir);
// Only the window's frame (the toolkit's settings) under `dir`: what the launcher needs before the
// app is loaded. keepDataIn does this too.
void keepSettingsIn(const QString& dir);

}  // namespace host
