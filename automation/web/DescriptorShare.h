#pragma once

// How the server shares out the descriptors the process may open: a reserve for the program's own
// files first (those open at the server's start, and more for its stores, logs and lookups), then
// per connection its socket and the file or pipe it serves from, and the rest for connections the
// listener holds or closes, which need their socket alone.

#include <cstddef>
#include <cstdint>

struct TDescriptorShare {
    int Connections = 0; // at most the configured limit, at least 1
    size_t Held = 0;     // connections the listener holds or closes at once
};

// descriptors: the process's limit; open: the descriptors open now.
TDescriptorShare ShareDescriptors(int connections, int64_t descriptors, int64_t open, size_t held);
// The same for this process now.
TDescriptorShare ShareProcessDescriptors(int connections, size_t held);
