#include "maps/ZipLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

template <typename Function> bool lookUp(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<ZipLibrary> load() {
    // Kept out of the program's global scope, so its dependencies never take part in the
    // look-ups of the program's own symbols.
    void* library = ::dlopen(MORVANE_ZIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    ZipLibrary zip;
    const bool complete =
        lookUp(library, "zip_open", zip.open) && lookUp(library, "zip_get_num_entries", zip.getNumEntries) &&
        lookUp(library, "zip_get_name", zip.getName) && lookUp(library, "zip_discard", zip.discard);
    if (!complete) {
        ::dlclose(library);
        return std::nullopt;
    }
    return zip;
}

} // namespace

const ZipLibrary* ZipLibrary::get() {
    // A function-local static: loaded once, and the first threads to ask wait for the same load.
    static const std::optional<ZipLibrary> library = load();
    return library ? &*library : nullptr;
}
