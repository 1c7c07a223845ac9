#pragma once

namespace app {
// The app's one entry: the host calls it once its window and channels are ready.
void main();
}
