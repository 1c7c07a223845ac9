#pragma once
// Below the domain: may not read it.
#include "app/core/domain/alpha/data/a.h"
