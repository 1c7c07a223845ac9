/*
 * Defines a member of its own class and one of the domain's AlphaStore; core_layers reports the
 * second.
 */
#include "app/features/alpha/screen.h"
#include "app/core/domain/alpha/data/store.h"

AlphaScreen::AlphaScreen() {}

void AlphaStore::write() {}
