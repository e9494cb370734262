#include "presets/FileBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/wait.h>
 #include <unistd.h>
#endif

// The path can come from QUORVEL_PRESET_DIR; on Linux JUCE's openDocument hands it to a shell
// inside double quotes, where "$(...)" or a quote in a folder name would run as a command, so
// there xdg-open gets the path as its own argument instead.
bool showInFileBrowser (const juce::File& folder)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto path = folder.getFullPathName().toStdString();
    const char* const argv[] = { "xdg-open", path.c_str(), nullptr };

    // Double fork so the browser is never our child and leaves no zombie behind.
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
    waitpid (child, &status, 0);
    return true;
   #else
    return juce::Process::openDocument (folder.getFullPathName(), {});
   #endif
}
