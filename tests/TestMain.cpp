/*
 * Hands the command line and a suite name to the shared runner.
 */
#include "support/TestRun.h"

int main (int argc, char** argv)
{
    return TestRun::runAll (argc, argv, "quorvel-tests");
}
