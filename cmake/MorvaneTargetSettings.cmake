# Settings every target of the project shares: C++20, warnings, optional sanitizers.
function(morvane_target_settings target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(MORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(MORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A library of the core made from every source file in its folder.
function(morvane_core_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    morvane_target_settings(${name})
endfunction()

# One Qt Test executable, registered with CTest, linked with the tests' shared support
# (tests/support). Every test runs on the offscreen platform and with its own empty configuration
# folder, so it never touches the user's preferences.
function(morvane_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test morvane_test_support ${ARG_LIBS})
    # The simulated server reaches a test only through installSimulatedServer (tests/support).
    target_compile_definitions(${name} PRIVATE MORVANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    add_dependencies(${name} simserver)
    morvane_target_settings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(config_home ${CMAKE_BINARY_DIR}/test-config/${name})
    file(MAKE_DIRECTORY ${config_home})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${config_home};XDG_STATE_HOME=${config_home}/state;XDG_DATA_HOME=${config_home}/data;XDG_RUNTIME_DIR=${config_home};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
