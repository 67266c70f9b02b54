morvane_fuzz_target(fuzz_document morvane_settings)
# Coverage feedback from the document reader and the property-list guard themselves, not only from
# the fuzz driver: without it the fuzzer sees a few dozen edges and cannot tell one input from
# another inside the reader.
target_compile_options(morvane_settings PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
