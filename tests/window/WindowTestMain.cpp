#include "support/TestRun.h"
#include "window/TestDisplay.h"

#include <cstdio>

// The editor in a real window needs an X display: ctest runs this binary under xvfb-run.
int main (int argc, char** argv)
{
    if (! WindowTest::connectToDisplay())
    {
        std::fprintf (stderr, "QuorvelWindowTests: no X display (run it under xvfb-run)\n");
        return 1;
    }

    return TestRun::runAll (argc, argv, "quorvel-window-tests");
}
