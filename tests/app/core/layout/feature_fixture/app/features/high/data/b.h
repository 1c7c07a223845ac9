#include "app/features/low/ui/a.h"
