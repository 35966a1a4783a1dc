#pragma once

// One connection to a CUPS server, closed when it goes out of scope. Each spooler call opens
// its own, so that nothing depends on libcups' per-thread default server.

#include "backends/linux/CupsLibrary.h"

#include <QString>

namespace ps {

struct CupsServerAddress {
    QString host;  // a name, an address, or the path of a domain socket
    int port = 0;
};

// "127.0.0.1:8631", "[::1]:631", "printhost", "/run/cups/cups.sock", each optionally followed
// by "/version=..." as CUPS_SERVER allows. The empty text means CUPS_SERVER, then the client
// configuration's server (libcups' choice; without libcups, the local server).
CupsServerAddress ParseCupsServer(const QString& server);

class CupsConnection {
public:
    // timeoutMs bounds the connection set-up and every later wait for the server.
    CupsConnection(const CupsServerAddress& address, int timeoutMs);
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // nullptr when the server could not be reached (or libcups could not be loaded).
    http_t* Get() const { return m_http; }
    // The libcups calls; set whenever Get() is.
    const CupsCalls& Calls() const { return *m_cups; }

private:
    const CupsCalls* m_cups = nullptr;
    http_t* m_http = nullptr;
};

}  // namespace ps
