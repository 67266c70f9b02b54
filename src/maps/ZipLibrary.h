#pragma once

#include <zip.h>

// libzip, loaded by the first archive that the program's own directory reader leaves to it
// instead of with the program. Linking it (with the compression and crypto libraries it brings)
// added about 3 ms and 1.7 MB to every start of the windows, while nearly every add-on archive
// is read without it. The functions the scan calls are looked up once; the library stays loaded
// until the program ends.
struct ZipLibrary {
    // The loaded library; null when it is not installed or lacks a function, so such an archive
    // is read as holding no maps. Safe to call from any thread.
    static const ZipLibrary* get();

    decltype(&zip_open) open = nullptr;
    decltype(&zip_get_num_entries) getNumEntries = nullptr;
    decltype(&zip_get_name) getName = nullptr;
    decltype(&zip_discard) discard = nullptr;
};
