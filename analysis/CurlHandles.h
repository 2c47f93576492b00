#pragma once
// Owners for what libcurl hands out (easy handles, header lists, parsed addresses, its strings),
// and the one way the request sets an option.

#include <curl/curl.h>

#include <memory>
#include <string>

#include "Failure.h"

namespace zorvane {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};

template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// curl_easy_setopt, checked: an option this libcurl does not know, or a value it refuses, fails
// the request with the option's name instead of leaving the handle's default (a wider set of
// protocols, a proxy from the environment) in place.
template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode rc = curl_easy_setopt(handle, option, value);
  if (rc == CURLE_OK) return;
  const curl_easyoption* known = curl_easy_option_by_id(option);
  throw Failure("libcurl refused option " +
                (known ? std::string("CURLOPT_") + known->name : std::to_string(option)) + ": " +
                curl_easy_strerror(rc));
}

}  // namespace zorvane
