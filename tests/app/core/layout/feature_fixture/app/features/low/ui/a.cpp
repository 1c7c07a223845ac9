#include "app/features/low/ui/a.h"

#include "app/features/high/data/b.h"
