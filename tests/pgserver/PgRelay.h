#pragma once

// A forwarder between clients of the test server's relay data source and the server, on the
// loopback: what the server answers reaches the client delay later (every byte, with no wait
// added between pieces that arrive together), so each round trip of a client takes delay
// longer, as over a slower link. It counts the pieces of request it forwards: a client that
// waits for every answer before its next statement sends at least one per statement.

#include <atomic>
#include <chrono>
#include <thread>

struct TPgTestServer;

class TPgRelay {
public:
    // Listens on server.RelayPort and forwards to server.Port until it goes; Listening() tells
    // whether it could take the port.
    TPgRelay(const TPgTestServer& server, std::chrono::microseconds delay);
    ~TPgRelay();
    TPgRelay(const TPgRelay&) = delete;
    TPgRelay& operator=(const TPgRelay&) = delete;

    bool Listening() const { return listener >= 0; }
    // Pieces of the clients' requests forwarded so far.
    long long Requests() const { return requests; }

private:
    void Serve();
    // Forwards between one client and its own connection to the server until either ends.
    void Forward(int client);

    std::chrono::microseconds delay;
    int serverPort = 0;
    int listener = -1;
    int stopRead = -1, stopWrite = -1; // a pipe that wakes the threads to end
    std::atomic<long long> requests{0};
    std::thread server;
};
