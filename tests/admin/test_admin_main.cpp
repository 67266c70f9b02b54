/*
 * Runs the test classes in turn under one QGuiApplication and adds up their failures, so a failure
 * in any class makes the exit code 1.
 */
#include <QGuiApplication>

#include "AdminTests.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failed = 0;
    failed += runStatusParserTests(argc, argv);
    failed += runPlayerListTests(argc, argv);
    failed += runLeadMessageTests(argc, argv);
    failed += runAdminCommandTests(argc, argv);
    failed += runBadgeTests(argc, argv);
    failed += runSimulatedServerTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
