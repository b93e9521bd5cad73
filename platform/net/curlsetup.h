#pragma once
// What every libcurl transfer of this layer shares: the one start-up, the
// options for time-outs and signals, and the error text. Private to
// platform/net.
#include <QString>
#include <curl/curl.h>
#include <memory>

namespace net::detail {

// Starts libcurl once per process; safe from any thread.
void initCurl();

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// No signals (transfers may run on worker threads), the connect time-out,
// giving up below one byte a second for lowSpeedTimeSec, and libcurl's
// error text into errorBuffer (CURL_ERROR_SIZE bytes).
void setCommonOptions(CURL* h, int connectTimeoutSec, int lowSpeedTimeSec, char* errorBuffer);

// libcurl's text for a failed transfer: the error buffer, else the code's.
// These texts name hosts and ports at most, never a whole URL.
QString curlErrorText(CURLcode code, const char* errorBuffer);

} // namespace net::detail
