/*
 * Defines a macro that expands to a test program's main(). It picks the offscreen Qt platform
 * unless the environment already names one, and builds the program's own application object before
 * the test object. It then hands the arguments and the test object to QTest::qExec, whose result
 * becomes the exit status.
 */
#pragma once
// main() for GUI tests: the real application object on the offscreen
// platform, so App() works as in the program.

#include "ui/App.h"

#include <QTest>

// The application object must exist before TestObject is built, since a test object's members may
// create widgets or call App().
#define TALLYWICK_GUI_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        AppObject app(argc, argv);                                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
