#pragma once

// What a test program needs of the X server it shares with others (Linux only; elsewhere nothing).

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace ln27test
{

/** JUCE looks the window-manager atoms up only if they exist, and a bare X server has never
    made them: its first window or popup then dies with BadAtom. One connection that stays open
    makes them (the server forgets atoms when its last client goes).

    JUCE installs its forgiving X error handler only in a standalone application, so in a test
    program Xlib's default one ends the process at the first error, for instance when JUCE asks
    about a window that another test program has just closed. The same forgiving handler goes
    in here. */
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
       #if JUCE_LINUX || JUCE_BSD
        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Sync = int (*) (void*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        auto sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));
        if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
            return;

        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
        if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });

        display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
        sync (display, 0);
       #endif
    }

    // After main has returned, when JUCE has closed its own connection.
    ~WindowManagerAtoms()
    {
       #if JUCE_LINUX || JUCE_BSD
        using CloseDisplay = int (*) (void*);
        if (display != nullptr)
            if (auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay")))
                closeDisplay (display);
       #endif
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    void* library = nullptr;
    void* display = nullptr;
};

/** Makes the atoms and installs the handler once per process; call it before JUCE opens the display. */
inline void prepareTestDisplay()
{
    static WindowManagerAtoms atoms;
}

} // namespace ln27test
