#pragma once
// The media cache, the fetcher and the leftovers sweep as start-up and sign-out call them.

#include "app/core/media/leftovers.h"
#include "app/core/media/media_cache.h"
#include "app/core/media/media_fetcher.h"
