#pragma once

namespace pobi {
class Channels;
}

namespace host {

// "get" on "pobi/timezone": the system's IANA zone name, or null when it has none.
void registerTimezoneChannel(pobi::Channels& channels);

}  // namespace host
