/*
 * Starts the desktop's handler for a target, through a detached xdg-open on Linux and BSD and
 * through JUCE elsewhere.
 */
#include "editor/DesktopLauncher.h"

#if JUCE_LINUX || JUCE_BSD
    #include <sys/wait.h>
    #include <unistd.h>
#endif

namespace DesktopLauncher
{
bool open (const juce::String& target)
{
#if JUCE_LINUX || JUCE_BSD
    // The string is built before the fork, so the child need not allocate.
    const auto argument = target.toStdString();
    const char* const argv[] = { "xdg-open", argument.c_str(), nullptr };

    // Double fork so the launched program is never our child and leaves no zombie behind.
    const auto child = fork();
    if (child == 0)
    {
        setsid();
        if (fork() == 0)
        {
            execvp (argv[0], const_cast<char* const*> (argv));
            _exit (127);
        }
        _exit (0);
    }

    if (child < 0)
        return false;

    int status = 0;
    // The first child exits right after its own fork, so this wait is brief and reaps it.
    waitpid (child, &status, 0);
    return true;
#else
    return juce::Process::openDocument (target, {});
#endif
}

bool revealFolder (const juce::File& folder)
{
    folder.createDirectory();

    return folder.getFullPathName().isNotEmpty() && folder.isDirectory() && open (folder.getFullPathName());
}
} // namespace DesktopLauncher
