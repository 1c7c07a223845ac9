// Feeds arbitrary frames to the realtime message reader: it may refuse them, never crash or throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/gateway/realtime/realtime_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  gw::rt::Decoded d = gw::rt::decodeClientMessage(text);
  if (d.message) {
    // What the handler goes on to read of a message: its channel name and the changes it asked for.
    (void)gw::rt::serverPrivateTopic(gw::rt::channelName(d.message->topic));
    for (const auto& change : d.message->join.changes) (void)change.describe();
  }
  return 0;
}
