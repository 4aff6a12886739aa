#pragma once

#include <memory>

#include "platform/error.h"
#include "platform/http.h"

namespace platform {

// The HTTP client over libcurl (with OpenSSL and the system's trust store), for backends to
// hand out from App::http_client_create. Each client drives libcurl's multi interface from
// one thread of its own, which sleeps without waking while no request runs.
[[nodiscard]] Result<std::shared_ptr<HttpClient>> curl_http_client_create(
    HttpClientOptions options);

}  // namespace platform
