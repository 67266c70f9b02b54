#pragma once

#include <curl/curl.h>

// libcurl, loaded by the first web exchange instead of with the program. With the TLS, Kerberos
// and directory libraries it brings, linking it added about 8 ms and 5 MB to every start-up
// (their set-up runs before main) and slowed every symbol look-up of the program, while most
// starts never make a request. The functions the program calls are looked up once; the library
// stays loaded until the program ends.
struct CurlLibrary {
    // The loaded library, with curl_global_init done; null when it is not installed or lacks a
    // function, so no request can be made. Safe to call from any thread.
    static const CurlLibrary* get();

    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};
