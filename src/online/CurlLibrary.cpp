#include "online/CurlLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

template <typename Function> bool lookUp(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<CurlLibrary> load() {
    // Kept out of the program's global scope, so its many dependencies never take part in the
    // look-ups of the program's own symbols.
    void* library = ::dlopen(MORVANE_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    CurlLibrary curl;
    decltype(&curl_global_init) globalInit = nullptr;
    const bool complete = lookUp(library, "curl_global_init", globalInit) &&
                          lookUp(library, "curl_easy_init", curl.easyInit) &&
                          lookUp(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          lookUp(library, "curl_easy_setopt", curl.easySetopt) &&
                          lookUp(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          lookUp(library, "curl_multi_init", curl.multiInit) &&
                          lookUp(library, "curl_multi_cleanup", curl.multiCleanup) &&
                          lookUp(library, "curl_multi_add_handle", curl.multiAddHandle) &&
                          lookUp(library, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
                          lookUp(library, "curl_multi_perform", curl.multiPerform) &&
                          lookUp(library, "curl_multi_poll", curl.multiPoll) &&
                          lookUp(library, "curl_multi_wakeup", curl.multiWakeup) &&
                          lookUp(library, "curl_multi_info_read", curl.multiInfoRead) &&
                          lookUp(library, "curl_slist_append", curl.slistAppend) &&
                          lookUp(library, "curl_slist_free_all", curl.slistFreeAll);
    // libcurl wants its global set-up done once before any handle exists.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        ::dlclose(library);
        return std::nullopt;
    }
    return curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    // A function-local static: loaded once, and the first threads to ask wait for the same load.
    static const std::optional<CurlLibrary> library = load();
    return library ? &*library : nullptr;
}
