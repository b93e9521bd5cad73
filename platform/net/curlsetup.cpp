#include "platform/net/curlsetup.h"

#include <mutex>

namespace net::detail {

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setCommonOptions(CURL* h, int connectTimeoutSec, int lowSpeedTimeSec, char* errorBuffer) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutSec));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(lowSpeedTimeSec));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
}

QString curlErrorText(CURLcode code, const char* errorBuffer) {
    return QString::fromUtf8(errorBuffer && errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)).trimmed();
}

} // namespace net::detail
