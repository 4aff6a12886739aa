#include "curl_transfer.h"

#include <string>
#include <string_view>

namespace platform::curl {
namespace {

// Real answers carry a few kilobytes of headers. libcurl refuses a single header line past
// 100 KiB, but not an endless stream of lines, which would otherwise grow without end.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

HttpErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpErrorKind::bad_address;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpErrorKind::name_not_found;
    case CURLE_COULDNT_CONNECT:
      return HttpErrorKind::no_connection;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::timed_out;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return HttpErrorKind::tls;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpErrorKind::too_large;
    default:
      return HttpErrorKind::failed;
  }
}

HttpError out_of_memory_error() {
  return HttpError{HttpErrorKind::failed, "out of memory for the answer"};
}

bool append(std::unique_ptr<curl_slist, HeaderListDeleter>& list, const std::string& line) {
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (!head)
    return false;
  (void)list.release();  // the same list, or a new one when it was empty
  list.reset(head);
  return true;
}

}  // namespace

HttpResult<CURL*> Transfer::prepare(const HttpClientOptions& options) {
  max_body_bytes_ = options.max_body_bytes;
  easy_.reset(curl_easy_init());
  if (!easy_)
    return std::unexpected(HttpError{HttpErrorKind::failed, "libcurl could not make a request"});
  CURL* easy = easy_.get();

  for (const HttpHeader& header : request_.headers) {
    if (!append(header_list_, header.name + ": " + header.value))
      return std::unexpected(HttpError{HttpErrorKind::failed, "out of memory"});
  }
  // libcurl would hold a large body back for a "100 Continue" that some servers never send.
  if (!append(header_list_, "Expect:"))
    return std::unexpected(HttpError{HttpErrorKind::failed, "out of memory"});

  const long timeout_ms = options.timeout ? static_cast<long>(options.timeout->count()) : 0L;
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK)
      code = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_URL, request_.url.c_str());
  // An HTTP client: no file, FTP or other addresses that libcurl could also reach.
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is an answer like any other: following one could carry the request's body to
  // another host.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_USERAGENT, options.user_agent.c_str());
  // Covers the whole request, so a server that sends one byte a second cannot hold it open.
  set(CURLOPT_TIMEOUT_MS, timeout_ms);
  // An announced length past the bound fails before the body is read.
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
  // Signals belong to the process; the client's thread must never take one.
  set(CURLOPT_NOSIGNAL, 1L);
  // A request ended while its name is still being looked up does not wait for the lookup.
  set(CURLOPT_QUICK_EXIT, 1L);
  set(CURLOPT_ERRORBUFFER, error_text_.data());
  set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_PRIVATE, this);
  set(CURLOPT_HTTPHEADER, header_list_.get());
  if (request_.method == HttpMethod::post) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDS, request_.body.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  if (code != CURLE_OK)
    return std::unexpected(HttpError{kind_of(code), curl_easy_strerror(code)});
  return easy;
}

HttpResult<HttpResponse> Transfer::outcome(CURLcode code) {
  if (too_large_)
    return std::unexpected(
        HttpError{HttpErrorKind::too_large, "the answer is larger than the client accepts"});
  if (out_of_memory_)
    return std::unexpected(out_of_memory_error());
  if (code != CURLE_OK) {
    std::string message = error_text_[0] != '\0' ? std::string(error_text_.data())
                                                 : std::string(curl_easy_strerror(code));
    return std::unexpected(HttpError{kind_of(code), std::move(message)});
  }
  if (!length_announced_) {
    std::optional<std::string> body = unannounced_body_.join();
    if (!body)
      return std::unexpected(out_of_memory_error());
    response_.body = std::move(*body);
  }
  long status = 0;
  (void)curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  response_.status = static_cast<int>(status);
  return std::move(response_);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_header(std::string_view(data, size * count));
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_body(std::string_view(data, size * count));
}

std::size_t Transfer::take_header(std::string_view line) {
  header_bytes_ += line.size();
  if (header_bytes_ > kMaxHeaderBytes) {
    too_large_ = true;
    return 0;  // libcurl ends the request
  }
  // Each answer begins with its status line; only the last answer's headers are kept.
  if (line.starts_with("HTTP/")) {
    response_.headers.clear();
    return line.size();
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return line.size();  // the blank line that ends the headers
  response_.headers.push_back(
      {std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1)))});
  return line.size();
}

std::size_t Transfer::take_body(std::string_view bytes) {
  if (bytes.size() > max_body_bytes_ - body_bytes_) {
    too_large_ = true;
    return 0;  // libcurl ends the request
  }
  if (!body_started_) {
    body_started_ = true;
    // A body of announced length is held in one allocation of that size, never copied
    // while it grows.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0 && static_cast<std::uint64_t>(announced) <= max_body_bytes_) {
      length_announced_ = true;
      response_.body.reserve(static_cast<std::size_t>(announced));
    }
  }
  if (length_announced_) {
    response_.body.append(bytes);
  } else if (!unannounced_body_.append(bytes)) {
    out_of_memory_ = true;
    return 0;  // libcurl ends the request
  }
  body_bytes_ += bytes.size();
  return bytes.size();
}

}  // namespace platform::curl
