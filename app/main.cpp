#include "app/main.h"

namespace app {
void main() {}
}
