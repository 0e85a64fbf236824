// The entry of brakkel-http.so, which the host opens once its first frame is shown, so httplib,
// OpenSSL and brotli cost nothing at start and nothing at all where no service is set.
#include "HttpModule.h"

#include "HttpScoreTransport.h"

extern "C" bk::host::ScoreTransport* brakkel_http_transport() {
    return new bk::host::HttpScoreTransport();
}
