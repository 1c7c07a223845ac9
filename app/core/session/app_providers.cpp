/*
 * Keeps the backend client pointer in one process-wide variable without owning it; null until
 * setClient.
 */
#include "app/core/session/app_providers.h"

namespace app {

namespace {
pobi::BackendClient* gAppBackendClient = nullptr;
}

pobi::BackendClient* AppBackend::client() { return gAppBackendClient; }
void AppBackend::setClient(pobi::BackendClient* client) { gAppBackendClient = client; }

}  // namespace app
