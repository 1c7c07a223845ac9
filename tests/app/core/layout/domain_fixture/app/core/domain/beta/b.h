#pragma once
#include "app/core/domain/gamma/c.h"
#include "app/core/domain/alpha/data/a.h"
