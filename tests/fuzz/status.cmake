morvane_fuzz_target(fuzz_status morvane_admin)
# Coverage feedback from the parser itself, not only from the fuzz driver.
target_compile_options(morvane_admin PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
