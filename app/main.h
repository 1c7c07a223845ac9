#pragma once

namespace app {
// The app's one entry: the host calls it once its window and channels are ready.
void main();
// What every page of the app stands under: the recent-tap listener, the keyboard's dismissal, drag
// scrolling, the foot's clearance and the kept scroll place. main() puts them in force; a test that
// shows the app's screens as members see them calls it too.
void installAppBehaviours();
}
