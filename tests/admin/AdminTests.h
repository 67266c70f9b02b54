#pragma once

#include <QObject>

// The live administration tests, several test classes in one executable.
int runStatusParserTests(int argc, char** argv);
int runPlayerListTests(int argc, char** argv);
int runLeadMessageTests(int argc, char** argv);
int runAdminCommandTests(int argc, char** argv);
int runBadgeTests(int argc, char** argv);
int runSimulatedServerTests(int argc, char** argv);
