morvane_fuzz_target(fuzz_zipdirectory morvane_maps PkgConfig::LIBZIP)
# Coverage feedback from the directory reader itself, not only from the fuzz driver.
target_compile_options(morvane_maps PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
