#pragma once

class QDBusConnection;
class QImage;

// The application's icon and the player count shown on it. The icon is the window icon of every
// window; docks and task managers that follow the Unity launcher protocol also show the count
// as a badge of their own. Main thread only: callers on other threads queue their call.
class ApplicationIcon {
public:
    static void setApplicationIcon(const QImage& image);

    // Sends the count to the launcher on the session bus; a count of 0 or less hides the badge.
    // Without a session bus there is no launcher to tell, and nothing is sent.
    static void sendLauncherCount(int count);
    // The same on a given bus connection; a connection that is not connected is skipped.
    static void sendLauncherCountOn(const QDBusConnection& bus, int count);
};
